# Flags for the project's own code. The composer must give the same notes on every
# machine, so floating-point contraction stays off and fast-math is never used.
add_library(veltor_options INTERFACE)
target_compile_options(veltor_options INTERFACE
    -Wall -Wextra -Werror
    -Wno-unused-parameter
    -ffp-contract=off
    -fno-fast-math)

if(VELTOR_SANITIZE)
    set(VELTOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # Every object, JUCE's included, carries the same instrumentation.
    add_compile_options(${VELTOR_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

# Adds one subsystem library from every .cpp file of the calling folder.
function(veltor_add_subsystem target)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
        target_link_libraries(${target} PRIVATE veltor_options)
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
