# Helpers shared by every target of the project.

# Warnings are errors in our own code; deprecated Qt API is refused.
# subobject-linkage is off: in a batch every source reads as an included
# file, and a test class holding a file-local fixture is no fault there.
function(rovane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
        -Wno-error=deprecated-declarations -Wno-subobject-linkage)
    target_compile_definitions(${target} PRIVATE
        QT_DISABLE_DEPRECATED_BEFORE=0x050F00
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# Test and benchmark code is compiled without optimisation in development
# builds: optimising it costs more processor time than the tests' own runs,
# and the code they test is still optimised. Release builds (scripts/bench.sh)
# and the fuzz builds keep their optimisation. Called at the top of a folder.
macro(rovane_unoptimized_folder)
    if(NOT ROVANE_FUZZ)
        add_compile_options($<$<CONFIG:RelWithDebInfo>:-O0>)
    endif()
endmacro()

# rovane_library(NAME SOURCES ... [LIBS ...])
# A static library of our own code, compiled in batches.
function(rovane_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    rovane_warnings(${name})
    rovane_unity(${name})
endfunction()

# rovane_test(NAME [WINDOW_MANAGER] [TIMEOUT SECONDS] SOURCES ... LIBS ... [ARGS ...])
# One test binary per area; it runs offscreen with its own profile. With
# WINDOW_MANAGER it runs on an X display of its own under a window manager
# instead, where windows are placed and focused as on a desktop. ARGS are
# the binary's arguments (test functions to run, say).
function(rovane_test name)
    cmake_parse_arguments(ARG "WINDOW_MANAGER" "TIMEOUT;SCREEN" "SOURCES;LIBS;ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} rovane_testsupport Qt5::Test)
    # Before anything else: the limits of the waits for a condition.
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/TestWaits.h)
    rovane_warnings(${name})
    rovane_unity(${name})
    set(wm)
    if(ARG_WINDOW_MANAGER)
        set(wm WINDOW_MANAGER)
    endif()
    rovane_test_entry(${name} ${name} ${wm} TIMEOUT "${ARG_TIMEOUT}" SCREEN "${ARG_SCREEN}" ARGS ${ARG_ARGS})
endfunction()

# rovane_test_entry(TEST BINARY [WINDOW_MANAGER] [TIMEOUT SECONDS] [SCREEN WxH] [DPI N] [ARGS ...])
# A ctest entry that runs a test binary with these arguments: a long binary
# split in entries that ctest runs side by side. SCREEN (with WINDOW_MANAGER):
# the screen's size at the start, which the test may change. DPI (with
# WINDOW_MANAGER): the dots per inch the display tells its programs, else
# the tests take 96 whatever the display says.
function(rovane_test_entry test binary)
    cmake_parse_arguments(ARG "WINDOW_MANAGER" "TIMEOUT;SCREEN;DPI" "ARGS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    if(ARG_WINDOW_MANAGER)
        add_test(NAME ${test} COMMAND
            ${PROJECT_SOURCE_DIR}/tests/support/with-window-manager.sh $<TARGET_FILE:${binary}> ${ARG_ARGS})
        set(platform xcb)
    else()
        add_test(NAME ${test} COMMAND ${binary} ${ARG_ARGS})
        set(platform offscreen)
    endif()
    set(screen)
    if(ARG_SCREEN)
        set(screen ";ROVANE_SCREEN=${ARG_SCREEN}")
    endif()
    if(ARG_DPI)
        set(screen "${screen};ROVANE_DPI=${ARG_DPI}")
    endif()
    # What this entry runs of its binary, for the check that a binary split
    # in entries runs every function, and every row of a function split by
    # rows, in one of them.
    if(ARG_ARGS)
        foreach(_arg ${ARG_ARGS})
            string(REGEX REPLACE ":.*$" "" _function "${_arg}")
            if(NOT _function MATCHES "^-")
                set_property(GLOBAL APPEND PROPERTY ROVANE_ENTRY_FUNCTIONS_${binary} ${_function})
                if(_arg STREQUAL _function)
                    set_property(GLOBAL APPEND PROPERTY ROVANE_ENTRY_WHOLE_${binary} ${_function})
                else()
                    set_property(GLOBAL APPEND PROPERTY ROVANE_ENTRY_ROWS_${binary} "${_arg}")
                endif()
            endif()
        endforeach()
    else()
        set_property(GLOBAL PROPERTY ROVANE_ENTRY_RUNS_ALL_${binary} TRUE)
    endif()
    set_property(GLOBAL APPEND PROPERTY ROVANE_TEST_BINARIES ${binary})
    # Qt's own limit for one test function (300 s) is held to the entry's:
    # on a crowded machine a function of many waits may take longer, and
    # only the entry's limit says the run is stuck.
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=${platform};ROVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}${screen};QTEST_FUNCTION_TIMEOUT=${ARG_TIMEOUT}000")
    if(ROVANE_ASAN)
        # Freed memory is overwritten, not only held back: Qt's own code is
        # not instrumented, and an object it uses after its deletion (a
        # socket deleted under its own signal) would read its old bytes
        # intact and go unseen.
        set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION
            "ASAN_OPTIONS=string_append::max_free_fill_size=4096:free_fill_byte=165")
    endif()
endfunction()

# Parsing Qt's headers is most of every compile. Each target compiles its
# sources in batches, one compiler run a batch, so the headers are parsed
# once a batch instead of once a file. (A precompiled header of Qt was
# measured slower here: every compile maps its hundred-odd megabytes, and the
# system time that costs outweighs the parsing it saves.)
#
# The batch files are written here rather than by CMake's own unity build,
# whose batches include each source by its absolute path: a clone in another
# folder then compiles different text and finds nothing in the compiler
# cache. Ours include sources relative to the project folder, so the same
# commit compiles the same text wherever it is cloned. The batches are made
# once the folder's CMakeLists.txt has run, so that sources marked to be
# compiled alone (SKIP_UNITY_BUILD_INCLUSION, or options of their own) are
# known by then. A source marked here is compiled only through batches, so
# a target that shares it must be batched too (or link a library holding it).
set(ROVANE_UNITY_BATCH_SIZE 8)

function(rovane_unity target)
    # A deferred call reads its arguments when it runs: the name is put in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _rovane_unity_batches [[${target}]])")
endfunction()

function(_rovane_unity_write target index content)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/rovane_unity/${target}_${index}.cpp)
    # Rewritten only when it changes, so a reconfigure rebuilds nothing.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
    target_sources(${target} PRIVATE ${batch})
endfunction()

function(_rovane_unity_batches target)
    get_target_property(sources ${target} SOURCES)
    set(index 0)
    set(count 0)
    set(content "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(options ${source} COMPILE_OPTIONS)
        if(relative MATCHES "^\\.\\./" OR alone OR options)
            continue()
        endif()
        string(APPEND content "#include \"${relative}\"\n")
        set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
        math(EXPR count "${count} + 1")
        if(count EQUAL ROVANE_UNITY_BATCH_SIZE)
            _rovane_unity_write(${target} ${index} "${content}")
            math(EXPR index "${index} + 1")
            set(count 0)
            set(content "")
        endif()
    endforeach()
    # The moc output of the target's headers is compiled with its last batch
    # rather than as a file of its own, which would parse Qt's headers once
    # more for every target.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND (count GREATER 0 OR index GREATER 0))
        set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
        string(APPEND content "#include \"../${target}_autogen/mocs_compilation.cpp\"\n")
        set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
        set(count 1)
    endif()
    if(count GREATER 0)
        _rovane_unity_write(${target} ${index} "${content}")
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# rovane_check_split_entries()
# A binary whose entries each name the functions they run would silently
# skip a function added later and named in none of them, or a row added to
# a function whose entries name its rows: one check entry per such binary
# lists its functions (and those rows) and fails on any left out.
function(rovane_check_split_entries)
    get_property(_binaries GLOBAL PROPERTY ROVANE_TEST_BINARIES)
    list(REMOVE_DUPLICATES _binaries)
    foreach(_binary ${_binaries})
        get_property(_all GLOBAL PROPERTY ROVANE_ENTRY_RUNS_ALL_${_binary})
        get_property(_functions GLOBAL PROPERTY ROVANE_ENTRY_FUNCTIONS_${_binary})
        if(_all OR NOT _functions)
            continue()
        endif()
        list(REMOVE_DUPLICATES _functions)
        string(REPLACE ";" "," _named "${_functions}")
        # Rows are named as function:row; a row's name may hold commas.
        get_property(_rows GLOBAL PROPERTY ROVANE_ENTRY_ROWS_${_binary})
        get_property(_whole GLOBAL PROPERTY ROVANE_ENTRY_WHOLE_${_binary})
        set(_row_args)
        if(_rows)
            list(REMOVE_DUPLICATES _rows)
            string(REPLACE ";" "|" _rows "${_rows}")
            string(REPLACE ";" "," _whole "${_whole}")
            set(_row_args "-DROWS=${_rows}" "-DWHOLE=${_whole}")
        endif()
        add_test(NAME ${_binary}_entries_run_every_function COMMAND ${CMAKE_COMMAND}
            -DBINARY=$<TARGET_FILE:${_binary}> -DNAMED=${_named} ${_row_args}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckEntriesCover.cmake)
        set_tests_properties(${_binary}_entries_run_every_function PROPERTIES TIMEOUT 60
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
