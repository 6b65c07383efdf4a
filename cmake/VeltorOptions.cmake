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
    # Every object, JUCE's included, carries the same instrumentation.
    add_compile_options(${VELTOR_SANITIZER_FLAGS})
    add_link_options(-fsanitize=${VELTOR_SANITIZERS})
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

# Adds one subsystem library from every .cpp file of the calling folder.
function(veltor_add_subsystem target)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${target} PRIVATE veltor_options)
        veltor_use_precompiled_headers(${target} libraries ${VELTOR_PRECOMPILED_HEADERS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}")
    endif()
endfunction()

# Links a subsystem library to the libraries below it, whether or not it has sources yet.
function(veltor_link_subsystem target)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} INTERFACE ${ARGN})
    else()
        target_link_libraries(${target} PUBLIC ${ARGN})
    endif()
endfunction()
