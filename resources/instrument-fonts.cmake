# The built-in instrument slot files, cut at build time from Debian's General MIDI
# SoundFont (package fluid-soundfont-gm). Nothing of the font is kept in the repository.
set(VELTOR_GM_SOUNDFONT "/usr/share/sounds/sf2/FluidR3_GM.sf2" CACHE FILEPATH
    "General MIDI SoundFont that the instrument slot files are cut from")

add_executable(veltor_slot_font_cutter "${CMAKE_CURRENT_SOURCE_DIR}/tools/slot-font-cutter.cpp")
target_link_libraries(veltor_slot_font_cutter PRIVATE veltor_instruments veltor_options)

set(instrument_fonts_stamp "${VELTOR_RESOURCES_DIR}/Instruments/.slot-files-cut")
if(EXISTS "${VELTOR_GM_SOUNDFONT}")
    add_custom_command(OUTPUT "${instrument_fonts_stamp}"
        COMMAND veltor_slot_font_cutter "${VELTOR_GM_SOUNDFONT}" "${VELTOR_RESOURCES_DIR}/Instruments"
        COMMAND "${CMAKE_COMMAND}" -E touch "${instrument_fonts_stamp}"
        DEPENDS veltor_slot_font_cutter "${VELTOR_GM_SOUNDFONT}"
        COMMENT "Cutting the instrument slot files from ${VELTOR_GM_SOUNDFONT}"
        VERBATIM)
    add_custom_target(veltor_instrument_fonts DEPENDS "${instrument_fonts_stamp}")
    add_dependencies(veltor_resources veltor_instrument_fonts)
else()
    message(WARNING "${VELTOR_GM_SOUNDFONT} not found (package fluid-soundfont-gm): the built-in instruments stay silent")
endif()
