#include "page_polarity.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The ground is judged in tiles this wide and high, each from its own median
// and its neighbours' (text seldom covers half of three tiles by three).
constexpr int kTile = 8;
// How far a pixel must stand out of its ground to count as ink.
constexpr int kInkContrast = 48;
// Neighbouring tiles whose grounds differ by no more lie on the same ground.
constexpr int kSameGround = 24;

struct Tiles {
    int columns = 0;
    int rows = 0;
    std::vector<int> ground;
    int at(int column, int row) const { return ground[size_t(row * columns + column)]; }
};

// Every second pixel of every second row: the ground shows as well, in a
// quarter of the time.
constexpr int kSampleStep = 2;

std::vector<int> tile_medians(const QImage &grey, int columns, int rows)
{
    std::vector<int> medians(size_t(columns * rows));
    std::array<uchar, (kTile / kSampleStep) * (kTile / kSampleStep)> values{};
    for (int row = 0; row < rows; ++row) {
        const int top = row * kTile;
        const int bottom = std::min(grey.height(), top + kTile);
        for (int column = 0; column < columns; ++column) {
            const int left = column * kTile;
            const int right = std::min(grey.width(), left + kTile);
            size_t n = 0;
            for (int y = top; y < bottom; y += kSampleStep) {
                const uchar *line = grey.constScanLine(y);
                for (int x = left; x < right; x += kSampleStep)
                    values[n++] = line[x];
            }
            std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
            medians[size_t(row * columns + column)] = values[n / 2];
        }
    }
    return medians;
}

// Each tile's ground: the median of its own median and its neighbours', so
// that a tile crowded with ink still shows the ground around it.
Tiles grounds(const QImage &grey)
{
    Tiles tiles;
    tiles.columns = (grey.width() + kTile - 1) / kTile;
    tiles.rows = (grey.height() + kTile - 1) / kTile;
    const std::vector<int> medians = tile_medians(grey, tiles.columns, tiles.rows);
    tiles.ground.resize(medians.size());
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            std::array<int, 9> around{};
            size_t n = 0;
            for (int r = std::max(0, row - 1); r <= std::min(tiles.rows - 1, row + 1); ++r)
                for (int c = std::max(0, column - 1); c <= std::min(tiles.columns - 1, column + 1);
                     ++c)
                    around[n++] = medians[size_t(r * tiles.columns + c)];
            std::nth_element(around.begin(), around.begin() + n / 2, around.begin() + n);
            tiles.ground[size_t(row * tiles.columns + column)] = around[n / 2];
        }
    }
    return tiles;
}

// Tiles of one ground, told apart by a number each (from 0).
std::vector<int> regions(const Tiles &tiles, int &count)
{
    std::vector<int> region(tiles.ground.size(), -1);
    std::vector<int> stack;
    count = 0;
    for (size_t start = 0; start < region.size(); ++start) {
        if (region[start] >= 0)
            continue;
        region[start] = count;
        stack.push_back(int(start));
        while (!stack.empty()) {
            const int index = stack.back();
            stack.pop_back();
            const int column = index % tiles.columns;
            const int row = index / tiles.columns;
            const auto visit = [&](int c, int r) {
                if (c < 0 || r < 0 || c >= tiles.columns || r >= tiles.rows)
                    return;
                const size_t next = size_t(r * tiles.columns + c);
                if (region[next] < 0 &&
                    std::abs(tiles.ground[next] - tiles.ground[size_t(index)]) <= kSameGround) {
                    region[next] = count;
                    stack.push_back(int(next));
                }
            };
            visit(column - 1, row);
            visit(column + 1, row);
            visit(column, row - 1);
            visit(column, row + 1);
        }
        ++count;
    }
    return region;
}

} // namespace

QImage dark_on_light(const QImage &grey)
{
    if (grey.format() != QImage::Format_Grayscale8 || grey.width() < 3 * kTile ||
        grey.height() < 3 * kTile)
        return grey;
    const Tiles tiles = grounds(grey);
    int count = 0;
    const std::vector<int> region = regions(tiles, count);
    const auto region_at = [&](int column, int row) {
        if (column < 0 || row < 0 || column >= tiles.columns || row >= tiles.rows)
            return -1;
        return region[size_t(row * tiles.columns + column)];
    };

    // Ink lighter than its ground against ink darker, counted in the tiles
    // inside a region only: at its edge the next region's ground would count
    // as ink (the paper around a thick black stroke).
    std::vector<qint64> lighter(size_t(count), 0);
    std::vector<qint64> darker(size_t(count), 0);
    std::vector<bool> has_inside(size_t(count), false);
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            const int own = region_at(column, row);
            bool inside = true;
            for (int r = row - 1; r <= row + 1 && inside; ++r)
                for (int c = column - 1; c <= column + 1 && inside; ++c)
                    inside = region_at(c, r) == own || region_at(c, r) < 0;
            if (!inside)
                continue;
            has_inside[size_t(own)] = true;
            const int ground = tiles.at(column, row);
            // Nothing is lighter than white paper: most pages end here.
            if (ground + kInkContrast >= 255)
                continue;
            const int bottom = std::min(grey.height(), (row + 1) * kTile);
            const int right = std::min(grey.width(), (column + 1) * kTile);
            for (int y = row * kTile; y < bottom; ++y) {
                const uchar *line = grey.constScanLine(y);
                for (int x = column * kTile; x < right; ++x) {
                    if (line[x] > ground + kInkContrast)
                        ++lighter[size_t(own)];
                    else if (line[x] < ground - kInkContrast)
                        ++darker[size_t(own)];
                }
            }
        }
    }
    // A few specks are no text.
    constexpr qint64 kMinInk = 2 * kTile * kTile;
    std::vector<bool> invert(size_t(count), false);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        invert[size_t(i)] =
            lighter[size_t(i)] >= kMinInk && lighter[size_t(i)] > 2 * darker[size_t(i)];
        any = any || invert[size_t(i)];
    }
    if (!any)
        return grey;
    // A region too narrow to have an inside (tiles crowded with ink, a thin
    // strip) goes with the regions around it, by the length of their borders.
    std::vector<int> border_inverted(size_t(count), 0);
    std::vector<int> border_kept(size_t(count), 0);
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            const int own = region_at(column, row);
            if (has_inside[size_t(own)])
                continue;
            for (const auto &[c, r] : {std::pair{column - 1, row}, std::pair{column + 1, row},
                                       std::pair{column, row - 1}, std::pair{column, row + 1}}) {
                const int next = region_at(c, r);
                if (next < 0 || next == own || !has_inside[size_t(next)])
                    continue;
                ++(invert[size_t(next)] ? border_inverted : border_kept)[size_t(own)];
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        if (!has_inside[size_t(i)])
            invert[size_t(i)] = border_inverted[size_t(i)] > border_kept[size_t(i)];
    }

    // A turned region's ground becomes white and its ink dark, its contrast
    // stretched (white on mid grey becomes black on white) but at most
    // doubled, so that the grain of a light ground does not become specks.
    std::vector<qint64> ground_sum(size_t(count), 0);
    std::vector<qint64> ground_tiles(size_t(count), 0);
    for (size_t i = 0; i < region.size(); ++i) {
        ground_sum[size_t(region[i])] += tiles.ground[i];
        ++ground_tiles[size_t(region[i])];
    }
    const auto region_ground = [&](int i) {
        return int(ground_sum[size_t(i)] / ground_tiles[size_t(i)]);
    };

    QImage out = grey.copy();
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            const int own = region_at(column, row);
            const bool flip = invert[size_t(own)];
            // Next to a tile of the other kind the edge between the two grounds
            // runs somewhere inside: each pixel goes with the ground it is
            // nearer to, so that no band of the wrong ground is left.
            int other = -1;
            int other_ground = -1;
            for (int r = row - 1; r <= row + 1 && other < 0; ++r)
                for (int c = column - 1; c <= column + 1 && other < 0; ++c)
                    if (const int next = region_at(c, r);
                        next >= 0 && invert[size_t(next)] != flip) {
                        other = next;
                        other_ground = tiles.at(c, r);
                    }
            if (!flip && other < 0)
                continue;
            const int ground = tiles.at(column, row);
            const int dark_ground = region_ground(flip ? own : other);
            const int gain_256 = std::min(512, 255 * 256 / std::max(1, 255 - dark_ground));
            const bool edge = other >= 0 && std::abs(other_ground - ground) > kInkContrast;
            const int bottom = std::min(grey.height(), (row + 1) * kTile);
            const int right = std::min(grey.width(), (column + 1) * kTile);
            for (int y = row * kTile; y < bottom; ++y) {
                uchar *line = out.scanLine(y);
                for (int x = column * kTile; x < right; ++x) {
                    const int v = line[x];
                    const bool flip_pixel =
                        edge ? (std::abs(v - ground) < std::abs(v - other_ground)) == flip : flip;
                    if (flip_pixel)
                        line[x] =
                            uchar(std::clamp(255 - (v - dark_ground) * gain_256 / 256, 0, 255));
                }
            }
        }
    }
    return out;
}
