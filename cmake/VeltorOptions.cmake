# Flags for the project's own code. The composer must give the same notes on every
# machine, so floating-point contraction stays off and fast-math is never used.
add_library(veltor_options INTERFACE)
target_compile_options(veltor_options INTERFACE
    -Wall -Wextra -Werror
    -Wno-unused-parameter
    -ffp-contract=off
    -fno-fast-math)

if(VELTOR_SANITIZE)
    # GCC leaves float-to-integer overflow out of "undefined"; it is named on its own.
    set(VELTOR_SANITIZERS address,undefined,float-cast-overflow)
    set(VELTOR_SANITIZER_FLAGS
        -fsanitize=${VELTOR_SANITIZERS}
        -fno-sanitize-recover=undefined,float-cast-overflow
        -fno-omit-frame-pointer)
    # Every object carries it; the framework's own sources leave out the undefined-behaviour
    # checks (cmake/VeltorJuce.cmake says why).
    add_compile_options(${VELTOR_SANITIZER_FLAGS})
    add_link_options(-fsanitize=${VELTOR_SANITIZERS})
    # The sanitized test programs are large: LLVM's linker links them in about half the
    # time of the default one.
    find_program(VELTOR_LLD ld.lld)
    if(VELTOR_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# The JUCE headers that nearly every source includes are parsed once into a precompiled
# header that every library of ours shares (they all compile with the same flags); the
# test programs share a second one that adds GoogleTest. The GUI headers stay out, so the
# precompiled header never hands them to a subsystem below the editor that does not
# include them itself.
option(VELTOR_PRECOMPILE_HEADERS "Share precompiled headers of the JUCE and GoogleTest headers" ON)
set(VELTOR_PRECOMPILED_HEADERS
    <juce_core/juce_core.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>)

# The look and every layer above it draw windows, so all their files include the GUI headers:
# those libraries share a precompiled header that adds them, and so do the test programs of
# those layers, instead of parsing the GUI headers again in every file.
set(VELTOR_WINDOW_LAYERS theme account-ui mixui plugin-window editor)
set(VELTOR_WINDOW_TEST_SUITES theme account-ui mixui plugin-window editor processor)
set(VELTOR_WINDOW_PRECOMPILED_HEADERS ${VELTOR_PRECOMPILED_HEADERS} <juce_gui_basics/juce_gui_basics.h>)

# ccache preprocesses a compile to look it up; this keeps the precompiled header a
# reference in that output instead of its whole text.
if(VELTOR_PRECOMPILE_HEADERS AND VELTOR_CCACHE)
    target_compile_options(veltor_options INTERFACE -fpch-preprocess)
endif()

# The first target of a group to ask builds the group's precompiled header from the given
# headers; every later one reuses it.
function(veltor_use_precompiled_headers target group)
    if(NOT VELTOR_PRECOMPILE_HEADERS)
        return()
    endif()
    get_property(origin GLOBAL PROPERTY VELTOR_PRECOMPILED_HEADER_ORIGIN_${group})
    if(origin)
        target_precompile_headers(${target} REUSE_FROM ${origin})
    else()
        target_precompile_headers(${target} PRIVATE ${ARGN})
        set_property(GLOBAL PROPERTY VELTOR_PRECOMPILED_HEADER_ORIGIN_${group} ${target})
    endif()
endfunction()

# The layer table: for each folder, the folders it may use directly (cmake/layers.txt).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/layers.txt" veltor_layer_lines REGEX "^[a-z/-]+:")
foreach(line IN LISTS veltor_layer_lines)
    string(REGEX MATCH "^[^:]+" folder "${line}")
    string(REGEX REPLACE "^[^:]+:[ ]*" "" uses "${line}")
    separate_arguments(uses)
    set_property(GLOBAL PROPERTY VELTOR_LAYER_USES_${folder} ${uses})
endforeach()

function(veltor_layer_target folder out)
    string(REGEX REPLACE "[-/]" "_" name "${folder}")
    set(${out} "veltor_${name}" PARENT_SCOPE)
endfunction()

# Adds the calling folder's library from its .cpp files and links it to the libraries of the
# folders the layer table lets it use. Those links are private: a library's users never
# reach a lower layer through it by accident, only the linker follows them.
function(veltor_add_layer)
    file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    veltor_layer_target("${folder}" target)
    get_property(uses GLOBAL PROPERTY VELTOR_LAYER_USES_${folder})
    set(used_targets)
    foreach(used IN LISTS uses)
        veltor_layer_target("${used}" used_target)
        list(APPEND used_targets ${used_target})
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE veltor_options ${used_targets} PUBLIC veltor_juce)
    if(folder IN_LIST VELTOR_WINDOW_LAYERS)
        veltor_use_precompiled_headers(${target} window-libraries ${VELTOR_WINDOW_PRECOMPILED_HEADERS})
    else()
        veltor_use_precompiled_headers(${target} libraries ${VELTOR_PRECOMPILED_HEADERS})
    endif()
endfunction()
