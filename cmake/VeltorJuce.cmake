# JUCE 7.0.5 from Debian. The modules are compiled once, into veltor_juce, which both
# programs, every subsystem and the tests link. It links the module targets PRIVATE (so
# their sources are built here only) and re-exports their include folders and definitions.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(VELTOR_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib libcurl freetype2 alsa)

set(VELTOR_JUCE_MODULES
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra)

set(VELTOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(veltor_juce STATIC)
target_link_libraries(veltor_juce
    PRIVATE ${VELTOR_JUCE_MODULES}
    PUBLIC PkgConfig::VELTOR_SYSTEM_LIBS pthread dl rt)
target_compile_definitions(veltor_juce PRIVATE ${VELTOR_JUCE_DEFINITIONS})
target_compile_options(veltor_juce PRIVATE -w)
if(VELTOR_SANITIZE)
    # The framework's own sources carry AddressSanitizer, so a memory fault anywhere is still
    # caught, but not UndefinedBehaviorSanitizer, which nearly doubles their compile: it checks
    # the studio's code and every framework header that code compiles, and the fuzz build runs
    # the framework's core and audio-file readers under it. The graphics module keeps both:
    # its picture decoders read the banner's pictures (GIF among them), which come from
    # outside and are not in the fuzz build. The plug-in hosting is checked by neither.
    target_compile_options(veltor_juce PRIVATE -fno-sanitize=undefined,float-cast-overflow)
endif()
target_include_directories(veltor_juce SYSTEM INTERFACE
    "$<TARGET_PROPERTY:veltor_juce,INCLUDE_DIRECTORIES>")
target_compile_definitions(veltor_juce INTERFACE
    "$<TARGET_PROPERTY:veltor_juce,COMPILE_DEFINITIONS>")

# The graphics module keeps the undefined-behaviour checks (see above), all but one: JUCE's GIF
# decoder reads two bytes before its buffer when it starts a block (they lie inside the
# decoder's own object), and the X11 drag-out cursor is a GIF: the bounds check would stop the
# program at every drag of a stem out of the window.
if(VELTOR_SANITIZE)
    get_target_property(veltor_graphics_sources juce::juce_graphics INTERFACE_SOURCES)
    list(FILTER veltor_graphics_sources INCLUDE REGEX "juce_graphics\\.cpp$")
    set_source_files_properties(${veltor_graphics_sources} TARGET_DIRECTORY veltor_juce PROPERTIES COMPILE_OPTIONS
        "-fsanitize=undefined,float-cast-overflow;-fno-sanitize-recover=undefined,float-cast-overflow;-fno-sanitize=bounds")
endif()
