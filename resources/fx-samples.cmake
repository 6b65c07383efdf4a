# The studio's own FX pack under "Resources/FX Samples": risers that land on a section start
# and impacts that mark it, synthesised at build time by ffmpeg's signal sources and filters,
# with catalog.json naming them in the format of the user's FX catalogue. Tonal ones are
# pitched on C, so a song plays them in its key; the minor riser carries a minor third.
# Every one peaks at -3 dBFS, 16-bit mono at 44.1 kHz.
find_program(VELTOR_FFMPEG ffmpeg REQUIRED)

set(veltor_fx_folder "${VELTOR_RESOURCES_DIR}/FX Samples")

# Three partials of a note, a soft saw.
function(veltor_fx_partials out frequency)
    set(${out} "(sin(2*PI*${frequency}*t)+0.5*sin(4*PI*${frequency}*t)+0.33*sin(6*PI*${frequency}*t))" PARENT_SCOPE)
endfunction()
veltor_fx_partials(c3 130.81)
veltor_fx_partials(eb3 155.56)
veltor_fx_partials(g3 196.00)
veltor_fx_partials(c4 261.63)
# A tremolo speeding up from 2 to 14 Hz under a swell over four seconds.
set(veltor_fx_swell "(0.65+0.35*sin(2*PI*(2*t+1.5*t*t)))*pow(t/4,1.8)")
# Brick-wall low passes that open (risers) or close (the noise impact) with the time.
set(veltor_fx_open_wide "lt(b,nb*(0.01+0.55*pow(pts/sr/4,2.0)))")
set(veltor_fx_open_soft "lt(b,nb*(0.02+0.3*pow(pts/sr/4,1.5)))")
set(veltor_fx_closing "lt(b,nb*(0.01+0.6*exp(-pts/sr*1.8)))")
set(veltor_fx_room "aecho=0.8:0.5:70|130:0.25|0.15")

# name | role | tonal | minor | seconds | source | filters | gain to -3 dBFS
set(veltor_fx_samples
    "riser-noise-sweep|riser|false|false|4|anoisesrc=d=4:c=white:r=44100:a=0.5:s=7|afftfilt=real='re*${veltor_fx_open_wide}':imag='im*${veltor_fx_open_wide}':win_size=1024,highpass=f=200,volume='pow(t/4,1.5)':eval=frame|0.8"
    "riser-fifths-swell|riser|true|false|4|aevalsrc='0.12*(${c3}+${g3}+0.8*${c4})*${veltor_fx_swell}':s=44100:d=4|afftfilt=real='re*${veltor_fx_open_soft}':imag='im*${veltor_fx_open_soft}':win_size=2048,${veltor_fx_room}|13.1"
    "riser-minor-swell|riser|true|true|4|aevalsrc='0.1*(${c3}+${eb3}+${g3}+0.8*${c4})*${veltor_fx_swell}':s=44100:d=4|afftfilt=real='re*${veltor_fx_open_soft}':imag='im*${veltor_fx_open_soft}':win_size=2048,${veltor_fx_room}|11.4"
    "impact-sub-boom|impact|false|false|3|aevalsrc='0.7*sin(2*PI*(38*t+12*(1-exp(-6*t))))*exp(-1.6*t)+0.45*(2*random(0)-1)*exp(-22*t)':s=44100:d=3|lowpass=f=4000,aecho=0.8:0.6:60|110:0.3|0.2|3.4"
    "impact-low-c|impact|true|false|3|aevalsrc='0.6*sin(2*PI*65.406*t)*exp(-1.2*t)+0.3*sin(2*PI*130.81*t)*exp(-2*t)+0.15*sin(2*PI*196*t)*exp(-3*t)+0.35*(2*random(0)-1)*exp(-40*t)':s=44100:d=3|lowpass=f=6000,aecho=0.8:0.5:60|110:0.25|0.15|5.0"
    "impact-noise-burst|impact|false|false|2.5|anoisesrc=d=2.5:c=pink:r=44100:a=0.6:s=11|afftfilt=real='re*${veltor_fx_closing}':imag='im*${veltor_fx_closing}':win_size=1024,volume='exp(-1.4*t)':eval=frame,aecho=0.8:0.6:50|95:0.3|0.2|11.9")

set(veltor_fx_files)
set(veltor_fx_entries)
foreach(sample IN LISTS veltor_fx_samples)
    # The fields are split at their last separators: the filters hold "|" of their own.
    string(REGEX MATCH "^([^|]+)\\|([^|]+)\\|([^|]+)\\|([^|]+)\\|([^|]+)\\|([^|]+)\\|(.+)\\|([^|]+)$" matched "${sample}")
    set(name "${CMAKE_MATCH_1}")
    set(role "${CMAKE_MATCH_2}")
    set(tonal "${CMAKE_MATCH_3}")
    set(minor "${CMAKE_MATCH_4}")
    set(seconds "${CMAKE_MATCH_5}")
    set(source "${CMAKE_MATCH_6}")
    set(filters "${CMAKE_MATCH_7}")
    set(gain "${CMAKE_MATCH_8}")
    set(file "${veltor_fx_folder}/${name}.wav")
    # Cut to the length the catalogue gives (a riser ends exactly on its section), the last
    # 40 ms faded out, so no echo tail or click remains.
    add_custom_command(
        OUTPUT "${file}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${veltor_fx_folder}"
        COMMAND "${VELTOR_FFMPEG}" -nostdin -loglevel error -y -f lavfi -i "${source}"
                -af "${filters},atrim=end=${seconds},areverse,afade=t=in:d=0.04,areverse,volume=${gain}dB"
                -ac 1 -ar 44100 -c:a pcm_s16le -map_metadata -1 -fflags +bitexact -flags:a +bitexact "${file}"
        COMMENT "Synthesising the FX sample ${name}"
        VERBATIM)
    list(APPEND veltor_fx_files "${file}")
    list(APPEND veltor_fx_entries
         "    {\"role\": \"${role}\", \"path\": \"${file}\", \"tonal\": ${tonal}, \"duration\": ${seconds}, \"minor\": ${minor}}")
endforeach()

# The pack's own catalogue names the files where the build put them; the install step writes
# the user's catalogue with the paths of their copies.
list(JOIN veltor_fx_entries ",\n" veltor_fx_entry_lines)
file(CONFIGURE OUTPUT "${veltor_fx_folder}/catalog.json" CONTENT "{\n  \"samples\": [\n${veltor_fx_entry_lines}\n  ]\n}\n")

add_custom_target(veltor_fx_samples DEPENDS ${veltor_fx_files})
add_dependencies(veltor_resources veltor_fx_samples)

add_executable(veltor_install_fx_samples "${CMAKE_CURRENT_LIST_DIR}/tools/install-fx-samples.cpp")
target_link_libraries(veltor_install_fx_samples PRIVATE veltor_sounds veltor_juce veltor_options)
add_dependencies(veltor_install_fx_samples veltor_fx_samples)
