/*
 * Turns fluidsynth's C functions into a table of pointers looked up by name, and wraps one synth
 * in a player built over that table. Library fills the table once, and its ready() must be true
 * before a Player is constructed, since the player calls through the pointers unchecked. The
 * player's own ready() then covers the synth and the font, and playPlainly() is an optional step
 * before rendering. Notes and programs go through the library's pointers with the player's synth.
 */
#pragma once

#include <fluidsynth.h>

#include <dlfcn.h>

#include <initializer_list>

// libfluidsynth, opened at run time so that nothing the programs link depends on it. It
// serves the tests and benchmarks as a reference SoundFont player.
namespace fluidsynth_reference
{
struct Library
{
    void* handle = nullptr;
    // decltype takes each signature from the fluidsynth header without using the function itself,
    // so the compiler checks the calls while the linker needs no symbol.
    decltype(&new_fluid_settings) newSettings = nullptr;
    decltype(&delete_fluid_settings) deleteSettings = nullptr;
    decltype(&fluid_settings_setnum) setNumber = nullptr;
    decltype(&fluid_settings_setint) setInteger = nullptr;
    decltype(&new_fluid_synth) newSynth = nullptr;
    decltype(&delete_fluid_synth) deleteSynth = nullptr;
    decltype(&fluid_synth_sfload) loadFont = nullptr;
    decltype(&fluid_synth_program_select) selectProgram = nullptr;
    decltype(&fluid_synth_noteon) noteOn = nullptr;
    decltype(&fluid_synth_noteoff) noteOff = nullptr;
    decltype(&fluid_synth_cc) controlChange = nullptr;
    // Takes a start offset and a stride for each channel, which is how render() fills one buffer:
    // left goes to indices 0, 2, 4 and right to 1, 3, 5. The buffer needs two floats a frame, so
    // 64 frames fill indices 0 to 127.
    decltype(&fluid_synth_write_float) writeFloat = nullptr;
    decltype(&fluid_synth_get_active_voice_count) activeVoiceCount = nullptr;
    // For the benchmarks' peer that plays as our synthesiser does; null on libraries without them.
    decltype(&fluid_synth_set_interp_method) setInterpolation = nullptr;
    decltype(&new_fluid_mod) newModulator = nullptr;
    decltype(&delete_fluid_mod) deleteModulator = nullptr;
    decltype(&fluid_mod_set_source1) setModulatorSource1 = nullptr;
    decltype(&fluid_mod_set_source2) setModulatorSource2 = nullptr;
    decltype(&fluid_mod_set_dest) setModulatorDestination = nullptr;
    decltype(&fluid_synth_remove_default_mod) removeDefaultModulator = nullptr;

    Library()
    {
        // The versioned name is tried first, and the plain one only when that cannot be opened.
        // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
        // later.
        for (const char* name : { "libfluidsynth.so.3", "libfluidsynth.so" })
            if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;
        if (handle == nullptr)
            return;
        bind(newSettings, "new_fluid_settings");
        bind(deleteSettings, "delete_fluid_settings");
        bind(setNumber, "fluid_settings_setnum");
        bind(setInteger, "fluid_settings_setint");
        bind(newSynth, "new_fluid_synth");
        bind(deleteSynth, "delete_fluid_synth");
        bind(loadFont, "fluid_synth_sfload");
        bind(selectProgram, "fluid_synth_program_select");
        bind(noteOn, "fluid_synth_noteon");
        bind(noteOff, "fluid_synth_noteoff");
        bind(controlChange, "fluid_synth_cc");
        bind(writeFloat, "fluid_synth_write_float");
        bind(activeVoiceCount, "fluid_synth_get_active_voice_count");
        // Null at this point means that a required function was absent; the optional ones are then
        // not looked up and stay null.
        if (handle == nullptr)
            return;
        bindIfThere(setInterpolation, "fluid_synth_set_interp_method");
        bindIfThere(newModulator, "new_fluid_mod");
        bindIfThere(deleteModulator, "delete_fluid_mod");
        bindIfThere(setModulatorSource1, "fluid_mod_set_source1");
        bindIfThere(setModulatorSource2, "fluid_mod_set_source2");
        bindIfThere(setModulatorDestination, "fluid_mod_set_dest");
        bindIfThere(removeDefaultModulator, "fluid_synth_remove_default_mod");
    }
    ~Library()
    {
        if (handle != nullptr)
            handle = nullptr; // threads of the library may outlive its players, so it stays loaded
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // A missing required symbol clears handle, so the handle test stands for the whole required
    // set and not just for the two pointers named here.
    bool ready() const { return handle != nullptr && writeFloat != nullptr && newSynth != nullptr; }

    // Covers the optional functions, all of which playPlainly() calls. It can be false while
    // ready() is true, and such a library still plays with its default interpolation and
    // modulators.
    bool canPlayPlainly() const
    {
        return setInterpolation != nullptr && newModulator != nullptr && deleteModulator != nullptr
            && setModulatorSource1 != nullptr && setModulatorSource2 != nullptr && setModulatorDestination != nullptr
            && removeDefaultModulator != nullptr;
    }

private:
    // Looks up a required function. One missing symbol closes the library and clears handle, so
    // pointers filled earlier must not be called after that.
    template <typename Function>
    void bind(Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function>(dlsym(handle, symbol));
        if (function == nullptr)
            handle = (dlclose(handle), nullptr);
    }

    // Looks up an optional function: a missing symbol leaves its pointer null and the library
    // open.
    template <typename Function>
    void bindIfThere(Function& function, const char* symbol)
    {
        function = reinterpret_cast<Function>(dlsym(handle, symbol));
    }
};

/** One fluidsynth player: reverb and chorus off, one thread, a fixed polyphony. */
struct Player
{
    // Held by reference and used again in the destructor, so the Library must outlive each Player
    // made from it.
    const Library& library;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int fontId = -1;

    // Needs a library whose ready() is true. A failed synth or font does not throw; it shows in
    // ready() afterwards.
    Player(const Library& lib, const char* fontPath, double sampleRate, int polyphony) : library(lib)
    {
        settings = library.newSettings();
        library.setNumber(settings, "synth.sample-rate", sampleRate);
        library.setInteger(settings, "synth.reverb.active", 0);
        library.setInteger(settings, "synth.chorus.active", 0);
        library.setInteger(settings, "synth.cpu-cores", 1);
        library.setInteger(settings, "synth.polyphony", polyphony);
        library.setNumber(settings, "synth.gain", 1.0);
        // The settings come before this call because the synth takes values such as the sample
        // rate and the core count from them when it is created.
        synth = library.newSynth(settings);
        // The 0 leaves the channels' presets as they are when the font loads, so a preset of this
        // font is chosen by passing fontId to selectProgram. A failed load returns -1, the same
        // value fontId starts with.
        fontId = library.loadFont(synth, fontPath, 0);
    }
    ~Player()
    {
        // The synth is deleted before its settings, because it refers to them for as long as it
        // lives.
        if (synth != nullptr)
            library.deleteSynth(synth);
        if (settings != nullptr)
            library.deleteSettings(settings);
    }
    // A copy would delete the same synth and settings a second time.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool ready() const { return synth != nullptr && fontId >= 0; }

    /** Plays as our synthesiser does: straight-line interpolation between sample frames and no
        default modulator from note-on velocity to the filter cutoff (the SoundFont 2.01 form,
        velocity switch as second source, or the later one without). False when either fails. */
    bool playPlainly()
    {
        // The table test comes first because setInterpolation may be null. Channel -1 applies the
        // method to every channel.
        if (!library.canPlayPlainly() || library.setInterpolation(synth, -1, FLUID_INTERP_LINEAR) != FLUID_OK)
            return false;
        bool removed = false;
        struct Source
        {
            int source;
            int flags;
        };
        for (Source second : { Source { FLUID_MOD_VELOCITY, FLUID_MOD_GC | FLUID_MOD_SWITCH | FLUID_MOD_UNIPOLAR | FLUID_MOD_POSITIVE },
                                Source { FLUID_MOD_NONE, 0 } })
        {
            // This modulator is only a pattern: the library looks for a default with the same
            // sources, flags and destination, so each of them must match for the removal to
            // succeed.
            fluid_mod_t* modulator = library.newModulator();
            if (modulator == nullptr)
                return false;
            library.setModulatorSource1(modulator, FLUID_MOD_VELOCITY,
                                        FLUID_MOD_GC | FLUID_MOD_LINEAR | FLUID_MOD_UNIPOLAR | FLUID_MOD_NEGATIVE);
            library.setModulatorSource2(modulator, second.source, second.flags);
            library.setModulatorDestination(modulator, GEN_FILTERFC);
            // Once a form has been removed, the || skips the call for the next one, so a later
            // failure cannot undo the result. If the switch form is not found, removed stays false
            // and the form without a second source decides.
            removed = removed || library.removeDefaultModulator(synth, modulator) == FLUID_OK;
            // The pattern stays owned by this loop after the removal call, so it is freed in each
            // round, whether or not it matched.
            library.deleteModulator(modulator);
        }
        return removed;
    }
    /** Writes frames of interleaved stereo. */
    void render(float* interleaved, int frames) { library.writeFloat(synth, frames, interleaved, 0, 2, interleaved, 1, 2); }
};
} // namespace fluidsynth_reference
