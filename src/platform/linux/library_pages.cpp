#include "platform/library_pages.h"

#include <algorithm>
#include <cstdint>
#include <elf.h>
#include <fcntl.h>
#include <iterator>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// In /proc/self/pagemap, a page in memory that is not the file's own (nor
// shared) is this process's copy, and a page in swap is one too: something
// wrote to it.
constexpr uint64_t kPresent = uint64_t(1) << 63;
constexpr uint64_t kSwapped = uint64_t(1) << 62;
constexpr uint64_t kFileOrShared = uint64_t(1) << 61;

struct Range {
    uintptr_t begin;
    uintptr_t end;
};

struct Walk {
    const std::set<std::string> *objects;
    int pagemap;
    uintptr_t page;
};

// The loader wrote into the code of an object built with text relocations.
bool text_relocated(const dl_phdr_info &info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info.dlpi_phdr[i];
        if (header.p_type != PT_DYNAMIC)
            continue;
        auto *entry = reinterpret_cast<const ElfW(Dyn) *>(info.dlpi_addr + header.p_vaddr);
        for (; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_TEXTREL ||
                (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL)))
                return true;
        }
    }
    return false;
}

// Every page of the range that is in memory is still the file's.
bool unwritten(const Walk &walk, Range range)
{
    uint64_t entries[512];
    for (uintptr_t at = range.begin; at < range.end;) {
        const size_t count = std::min<size_t>(std::size(entries), (range.end - at) / walk.page);
        const off_t offset = off_t(at / walk.page * sizeof(uint64_t));
        const ssize_t got = pread(walk.pagemap, entries, count * sizeof(uint64_t), offset);
        if (got != ssize_t(count * sizeof(uint64_t)))
            return false;
        for (size_t i = 0; i < count; ++i) {
            if ((entries[i] & kSwapped) ||
                ((entries[i] & kPresent) && !(entries[i] & kFileOrShared)))
                return false;
        }
        at += count * walk.page;
    }
    return true;
}

// Drops the pages of the range but for those of the first `count` written.
void drop_outside(const Walk &walk, Range range, const Range *written, int count)
{
    if (range.begin >= range.end)
        return;
    if (count == 0) {
        if (unwritten(walk, range))
            madvise(reinterpret_cast<void *>(range.begin), range.end - range.begin, MADV_DONTNEED);
        return;
    }
    const Range skip = written[0];
    if (skip.end <= range.begin || range.end <= skip.begin) {
        drop_outside(walk, range, written + 1, count - 1);
        return;
    }
    drop_outside(walk, {range.begin, skip.begin}, written + 1, count - 1);
    drop_outside(walk, {skip.end, range.end}, written + 1, count - 1);
}

// Called with the loader's lock held: no object goes while its pages are
// dropped, so nothing else can be mapped at their addresses meanwhile.
int drop_object_pages(dl_phdr_info *info, size_t, void *data)
{
    const Walk &walk = *static_cast<const Walk *>(data);
    if (!info->dlpi_name || !walk.objects->contains(info->dlpi_name) || text_relocated(*info))
        return 0;
    // Whole pages, read from the headers before any goes: they sit in the
    // first segment, and reading them again would bring pages back. The
    // writable segments and what the loader makes read-only once it has
    // relocated it are written, and so is any page they share.
    constexpr int kMost = 16;
    Range unwritten_segments[kMost];
    Range written[kMost];
    int unwritten_count = 0;
    int written_count = 0;
    const uintptr_t page = walk.page;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        const bool loaded_read_only = header.p_type == PT_LOAD && !(header.p_flags & PF_W);
        const bool loaded_written =
            (header.p_type == PT_LOAD && (header.p_flags & PF_W)) || header.p_type == PT_GNU_RELRO;
        if (!loaded_read_only && !loaded_written)
            continue;
        const uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const uintptr_t size = loaded_read_only ? header.p_filesz : header.p_memsz;
        const Range pages{start / page * page, (start + size + page - 1) / page * page};
        if ((loaded_read_only ? unwritten_count : written_count) == kMost)
            return 0;
        if (loaded_read_only)
            unwritten_segments[unwritten_count++] = pages;
        else
            written[written_count++] = pages;
    }
    for (int i = 0; i < unwritten_count; ++i)
        drop_outside(walk, unwritten_segments[i], written, written_count);
    return 0;
}

} // namespace

std::set<std::string> loaded_objects()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string> *>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

void return_unwritten_pages(const std::set<std::string> &objects)
{
    if (objects.empty())
        return;
    // Without it, nothing tells which pages were written: none goes.
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return;
    Walk walk{&objects, pagemap, uintptr_t(sysconf(_SC_PAGESIZE))};
    dl_iterate_phdr(drop_object_pages, &walk);
    close(pagemap);
}
