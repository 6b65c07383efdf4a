#pragma once

// Whether an LV2 plug-in counts as an instrument. Its class says so when the host can
// resolve it: a generator, or any class below one. A machine without the LV2
// core definition bundles cannot resolve "InstrumentPlugin" and sees only the plain
// "Plugin" class; then the ports decide.
struct Lv2PluginFacts
{
    bool classResolved = false;
    bool classIsGenerator = false;
    int audioInputs = 0;
    int audioOutputs = 0;
    bool takesEvents = false;
};

/** A resolved class decides; otherwise a plug-in that takes events (MIDI arrives as
    atom or event messages), has audio outputs and no audio inputs is an instrument. */
bool isLv2Instrument(const Lv2PluginFacts& facts);
