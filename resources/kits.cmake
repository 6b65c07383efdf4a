# The built-in drum kits: one folder per kit style under Resources/Kits, converted at build
# time from Debian's hydrogen-drumkits samples. Nothing of the samples is kept in git.
set(VELTOR_HYDROGEN_DRUMKITS "/usr/share/hydrogen/data/drumkits" CACHE PATH "The hydrogen-drumkits sample folder")

add_executable(veltor_build_kits "${CMAKE_CURRENT_LIST_DIR}/tools/build-kits.cpp")
target_link_libraries(veltor_build_kits PRIVATE veltor_sounds veltor_juce veltor_options)

set(veltor_kits_stamp "${CMAKE_CURRENT_BINARY_DIR}/kits.stamp")
add_custom_command(
    OUTPUT "${veltor_kits_stamp}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:veltor_build_kits> "${VELTOR_HYDROGEN_DRUMKITS}" "${VELTOR_RESOURCES_DIR}/Kits"
    COMMAND ${CMAKE_COMMAND} -E touch "${veltor_kits_stamp}"
    DEPENDS veltor_build_kits
    COMMENT "Building the built-in drum kits from hydrogen-drumkits"
    VERBATIM)
add_custom_target(veltor_kits DEPENDS "${veltor_kits_stamp}")
add_dependencies(veltor_resources veltor_kits)

# The shipped 808 calibration, measured from the built-in kits' 808 files once they are built.
add_executable(veltor_build_eight08_calibration "${CMAKE_CURRENT_LIST_DIR}/tools/build-eight08-calibration.cpp")
target_link_libraries(veltor_build_eight08_calibration PRIVATE veltor_sounds veltor_juce veltor_options)

set(veltor_eight08_calibration "${VELTOR_RESOURCES_DIR}/Eight08Calibration/defaults.json")
add_custom_command(
    OUTPUT "${veltor_eight08_calibration}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:veltor_build_eight08_calibration> "${VELTOR_RESOURCES_DIR}/Kits" "${veltor_eight08_calibration}"
    DEPENDS veltor_build_eight08_calibration "${veltor_kits_stamp}"
    COMMENT "Measuring the built-in kits' 808 files into the shipped 808 calibration"
    VERBATIM)
add_custom_target(veltor_eight08_calibration DEPENDS "${veltor_eight08_calibration}")
add_dependencies(veltor_eight08_calibration veltor_kits)
add_dependencies(veltor_resources veltor_eight08_calibration)
