# cmake -DPROGRAM=... -DSTAGE=... -DSEARCH=dir;dir -DPLUGINS=... -DPLUGIN_LIST=a/b.dll;...
#       -DTRANSLATIONS=... -DTESSDATA=... -DTESSDATA_FILES=a;b -DOBJDUMP=... -DMAKENSIS=...
#       -DICON=... -DVERSION=x.y.z
#       -DHOMEPAGE_URL=... -DHELP_URL=... -DWINGET_TEMPLATES=... -DWINGET_DIR=...
#       -DOUT=...setup.exe [-DPORTABLE=...portable.zip] -P installer.cmake
# Puts the program into STAGE with everything it loads: the Qt plug-ins of
# PLUGIN_LIST (relative to PLUGINS) and every DLL that the program and those
# plug-ins import, followed recursively through the folders of SEARCH. A DLL
# found in none of them is the system's. Writes qt.conf, copies Qt's
# catalogues and Tesseract's data, then makes the installer OUT with makensis,
# the winget manifest of OUT in WINGET_DIR/VERSION and, given PORTABLE, the
# same files as a zip to unpack anywhere.
set(UNINSTALL_LIST ${STAGE}-uninstall.nsh)
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${PROGRAM} DESTINATION ${STAGE})
get_filename_component(program_name ${PROGRAM} NAME)

set(queue ${STAGE}/${program_name})
foreach(plugin ${PLUGIN_LIST})
  if(NOT EXISTS ${PLUGINS}/${plugin})
    message(FATAL_ERROR "Qt plug-in ${plugin} is not in ${PLUGINS}")
  endif()
  get_filename_component(folder ${plugin} DIRECTORY)
  file(COPY ${PLUGINS}/${plugin} DESTINATION ${STAGE}/${folder})
  list(APPEND queue ${STAGE}/${plugin})
endforeach()

set(seen "")
while(queue)
  list(POP_FRONT queue binary)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
  foreach(entry ${names})
    string(REGEX REPLACE "DLL Name: " "" dll "${entry}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" key)
    if(key IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${key})
    set(found "")
    foreach(dir ${SEARCH})
      file(GLOB candidates ${dir}/*.dll)
      foreach(candidate ${candidates})
        get_filename_component(name ${candidate} NAME)
        string(TOLOWER "${name}" name)
        if(name STREQUAL key)
          set(found ${candidate})
          break()
        endif()
      endforeach()
      if(found)
        break()
      endif()
    endforeach()
    if(found)
      file(COPY ${found} DESTINATION ${STAGE})
      get_filename_component(name ${found} NAME)
      list(APPEND queue ${STAGE}/${name})
    endif()
  endforeach()
endwhile()

# Qt's folders relative to the program: the plug-ins and catalogues beside it.
file(WRITE ${STAGE}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
file(GLOB qm_files ${TRANSLATIONS}/*.qm)
if(NOT qm_files)
  message(FATAL_ERROR "no Qt catalogues in ${TRANSLATIONS}")
endif()
file(COPY ${qm_files} DESTINATION ${STAGE}/translations)

# Tesseract's language data, read from "tessdata" beside the program.
foreach(name ${TESSDATA_FILES})
  file(COPY ${TESSDATA}/${name} DESTINATION ${STAGE}/tessdata)
endforeach()

# What the uninstaller removes: exactly these files, then their folders if empty.
file(GLOB_RECURSE files RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
set(lines "")
set(folders "")
foreach(file ${files})
  string(REPLACE "/" "\\" native "${file}")
  string(APPEND lines "  Delete \"$INSTDIR\\${native}\"\n")
  get_filename_component(folder ${file} DIRECTORY)
  if(folder AND NOT folder IN_LIST folders)
    list(APPEND folders ${folder})
  endif()
endforeach()
list(SORT folders ORDER DESCENDING)
foreach(folder ${folders})
  string(REPLACE "/" "\\" native "${folder}")
  string(APPEND lines "  RMDir \"$INSTDIR\\${native}\"\n")
endforeach()
file(WRITE ${UNINSTALL_LIST} "${lines}")
list(LENGTH files count)
message(STATUS "deployed ${count} files into ${STAGE}")

set(size 0)
foreach(file ${files})
  file(SIZE ${STAGE}/${file} bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
math(EXPR SIZE_KB "(${size} + 1023) / 1024")
set(PROJECT_VERSION ${VERSION})
set(VERSION_QUAD ${VERSION}.0)
set(INSTALLER_FILE ${OUT})
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer.nsi.in ${STAGE}.nsi @ONLY)
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD ${STAGE}.nsi
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed:\n${output}")
endif()
file(SIZE ${OUT} installer_bytes)
math(EXPR installer_mb "${installer_bytes} / 1048576")
message(STATUS "${OUT}: ${installer_bytes} bytes (${installer_mb} MiB), ${SIZE_KB} KiB installed")

# The winget manifest of this installer, with its checksum; the address is
# where the release publishes it.
file(SHA256 ${OUT} INSTALLER_SHA256)
string(TOUPPER ${INSTALLER_SHA256} INSTALLER_SHA256)
get_filename_component(INSTALLER_NAME ${OUT} NAME)
file(GLOB templates ${WINGET_TEMPLATES}/*.yaml.in)
foreach(template ${templates})
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  configure_file(${template} ${WINGET_DIR}/${VERSION}/${name} @ONLY NEWLINE_STYLE UNIX)
endforeach()

# The portable copy: the installed files in one folder, unpacked anywhere;
# its settings file goes beside traduttore.exe.
if(PORTABLE)
  get_filename_component(portable_name ${PORTABLE} NAME_WE)
  get_filename_component(portable_dir ${PORTABLE} DIRECTORY)
  set(portable_tree ${STAGE}-portable/${portable_name})
  file(REMOVE_RECURSE ${STAGE}-portable)
  file(COPY ${STAGE}/ DESTINATION ${portable_tree})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/portable-readme.txt.in ${portable_tree}/LEGGIMI.txt
                 @ONLY NEWLINE_STYLE CRLF)
  file(REMOVE ${PORTABLE})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${PORTABLE} --format=zip ${portable_name}
                  WORKING_DIRECTORY ${STAGE}-portable COMMAND_ERROR_IS_FATAL ANY)
  file(SIZE ${PORTABLE} portable_bytes)
  message(STATUS "${PORTABLE}: ${portable_bytes} bytes")
endif()
