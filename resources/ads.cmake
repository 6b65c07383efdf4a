# The built-in Ads folder under Resources/Ads: the studio's own house pictures, which the ad
# banner shows when the user's Ads folder has nothing of its own. Each one is drawn at build
# time by ffmpeg (a dark gradient, the accent bar, a headline, a line of text and the
# wordmark, in the window's palette and DejaVu Sans from fonts-dejavu-core) at the banner's
# picture size in the window's first size, so it shows unscaled there.
find_program(VELTOR_FFMPEG ffmpeg REQUIRED)
set(VELTOR_DEJAVU_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "The folder of DejaVu Sans (fonts-dejavu-core)")

set(veltor_ads_pictures "${VELTOR_RESOURCES_DIR}/Ads/Pictures")
set(veltor_ads_texts "${CMAKE_CURRENT_BINARY_DIR}/ad-texts")
set(veltor_ad_size "1004x116")

# name | gradient's far colour | headline | line
set(veltor_house_ads
    "house-drag-out|0x3a160b|DRAG ANY LANE OUT|Every lane has WAV and MIDI buttons. Drop the stem straight into your session."
    "house-vocals|0x2e1030|RECORD OVER THE BEAT|Add a vocal lane, ARM it and press PLAY. Your takes land right in the mix."
    "house-sounds|0x0e2a2a|MAKE EVERY SOUND YOURS|SAMPLE on any lane, or a VST3 or LV2 instrument from your own plug-ins."
    "house-export|0x2b230b|EXPORT THE WHOLE SONG|WAV, MP3 and MIDI, from the intro to the last bar of the outro.")

set(veltor_ad_files)
foreach(ad IN LISTS veltor_house_ads)
    string(REPLACE "|" ";" fields "${ad}")
    list(GET fields 0 name)
    list(GET fields 1 colour)
    list(GET fields 2 headline)
    list(GET fields 3 line)
    # The texts go through files, so no character of theirs needs escaping in the filter.
    file(WRITE "${veltor_ads_texts}/${name}-headline.txt" "${headline}")
    file(WRITE "${veltor_ads_texts}/${name}-line.txt" "${line}")
    set(picture "${veltor_ads_pictures}/${name}.png")
    set(bold "fontfile=${VELTOR_DEJAVU_FONTS}/DejaVuSans-Bold.ttf")
    set(regular "fontfile=${VELTOR_DEJAVU_FONTS}/DejaVuSans.ttf")
    add_custom_command(
        OUTPUT "${picture}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${veltor_ads_pictures}"
        COMMAND "${VELTOR_FFMPEG}" -nostdin -loglevel error -y -f lavfi
                -i "gradients=s=${veltor_ad_size}:c0=0x141418:c1=${colour}:x0=200:y0=0:x1=1004:y1=116:nb_colors=2:speed=0.00001:seed=1:d=0.04:r=25"
                -frames:v 1
                -vf "drawbox=x=0:y=0:w=6:h=ih:color=0xff4d1c:t=fill,drawtext=${bold}:textfile=${name}-headline.txt:fontsize=30:fontcolor=0xf4efe8:x=30:y=26,drawtext=${regular}:textfile=${name}-line.txt:fontsize=16:fontcolor=0x8b8680:x=31:y=72,drawtext=${bold}:text=VELTOR:fontsize=24:fontcolor=0xf4efe8:x=w-tw-110:y=44,drawtext=${bold}:text=TROMZ:fontsize=14:fontcolor=0xff4d1c:x=w-tw-40:y=52"
                -pix_fmt rgb24 -fflags +bitexact -flags +bitexact -update 1 "${picture}"
        WORKING_DIRECTORY "${veltor_ads_texts}"
        DEPENDS "${veltor_ads_texts}/${name}-headline.txt" "${veltor_ads_texts}/${name}-line.txt"
        COMMENT "Drawing the house ad ${name}"
        VERBATIM)
    list(APPEND veltor_ad_files "${picture}")
endforeach()
add_custom_target(veltor_house_ads DEPENDS ${veltor_ad_files})
add_dependencies(veltor_resources veltor_house_ads)
