# The four producer-tag clips under Resources/ProducerTags: short phrases spoken at build
# time by espeak-ng and converted by ffmpeg to 16-bit mono WAV at 44.1 kHz. Their order
# decides ties when two clips fit a beat equally well.
find_program(VELTOR_ESPEAK_NG espeak-ng REQUIRED)
find_program(VELTOR_FFMPEG ffmpeg REQUIRED)

set(veltor_tag_phrases "Veltor Tromz" "Veltor on the beat" "Made with Veltor" "Tromz is on it")
set(veltor_tag_voices "en-us" "en-gb" "en-us+m3" "en-gb+m2")
set(veltor_tags_folder "${VELTOR_RESOURCES_DIR}/ProducerTags")
set(veltor_tag_files)
foreach(index RANGE 1 4)
    math(EXPR position "${index} - 1")
    list(GET veltor_tag_phrases ${position} phrase)
    list(GET veltor_tag_voices ${position} voice)
    set(spoken "${CMAKE_CURRENT_BINARY_DIR}/producer-tag-${index}-spoken.wav")
    set(clip "${veltor_tags_folder}/producer-tag-${index}.wav")
    add_custom_command(
        OUTPUT "${clip}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${veltor_tags_folder}"
        COMMAND "${VELTOR_ESPEAK_NG}" -v "${voice}" -s 150 -w "${spoken}" "${phrase}"
        COMMAND "${VELTOR_FFMPEG}" -nostdin -loglevel error -y -i "${spoken}" -ac 1 -ar 44100 -c:a pcm_s16le
                -map_metadata -1 -fflags +bitexact -flags:a +bitexact "${clip}"
        COMMENT "Speaking producer tag ${index}"
        VERBATIM)
    list(APPEND veltor_tag_files "${clip}")
endforeach()
add_custom_target(veltor_producer_tags DEPENDS ${veltor_tag_files})
add_dependencies(veltor_resources veltor_producer_tags)
