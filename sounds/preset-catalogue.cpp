/*
 * Holds the built-in presets as constant tables and turns a preset row into envelope settings. An
 * id is looked up among the special rows, then the main rows; presetToneParams takes the row and
 * uses a tuned envelope if the id has one, else derives one from category, decay and attack and
 * reshapes it for "ref-" ids. Separately, a role word gives a new part its colour and gain. There
 * is no mutable state and no call order to keep. Text is matched exactly, and an unknown id or
 * role gets a default instead of an error.
 */
#include "sounds/preset-catalogue.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// The fields are positional, in InstSpec order: "modal-wood" reads as voice kind 7, a decay of
// 0.65 s, drive 0.8, brightness 0.35, glide 0 and an attack of 0.002 s. presetForRole and
// pickCategoryPreset walk only the main table, so a row here is never their result; it is found by
// its id. An id repeated in the main table would be hidden by the row here.
constexpr std::array<InstSpec, 32> kSpecialRows{{
    {"modal-wood", "Resonant Wood Mallet", "lead", "*", 7, 0.65f, 0.8f, 0.35f, 0.0f, 0.002f},
    {"modal-glass", "Glass Resonator", "lead", "*", 7, 1.2f, 0.8f, 0.5f, 0.0f, 0.002f},
    {"modal-metal", "Metallic Pluck", "lead", "*", 7, 0.9f, 0.8f, 0.55f, 0.0f, 0.002f},
    {"studio-fm-electric", "FM Electric Piano", "piano", "*", 5, 1.5f, 0.8f, 0.5f, 0.0f, 0.008f},
    {"studio-kalimba", "Natural Kalimba", "bells", "*", 7, 0.8f, 0.8f, 0.45f, 0.0f, 0.004f},
    {"studio-finger-bass", "Fingered Electric Bass", "bass", "*", 3, 0.7f, 0.8f, 0.35f, 0.0f, 0.006f},
    {"studio-synth-strings", "Analog String Ensemble", "strings", "*", 11, 2.0f, 0.7f, 0.4f, 0.0f, 0.08f},
    {"studio-grand", "Studio Grand Piano", "piano", "*", 12, 1.8f, 0.8f, 0.55f, 0.0f, 0.005f},
    {"studio-steel", "Seagull Steel Guitar", "guitar", "*", 10, 1.3f, 0.8f, 0.55f, 0.0f, 0.006f},
    {"studio-clean", "Clean Electric Guitar", "guitar", "*", 10, 1.3f, 0.8f, 0.45f, 0.0f, 0.006f},
    {"studio-distorted", "Driven Electric Guitar", "guitar", "rock", 10, 1.3f, 0.8f, 0.45f, 0.0f, 0.006f},
    {"studio-organ", "Drawbar Organ", "keys", "gospel|jazz|funk|rock", 9, 2.5f, 0.8f, 0.45f, 0.0f, 0.006f},
    {"studio-tenor-sax", "Tenor Saxophone", "winds", "jazz|rnb|lofi|gospel", 0, 1.5f, 0.8f, 0.5f, 0.0f, 0.025f},
    {"studio-surge", "Surge Analog Lead", "lead", "*", 2, 0.8f, 0.7f, 0.45f, 0.0f, 0.015f},
    {"studio-fifths", "Wide Fifths Lead", "lead", "*", 8, 0.8f, 0.7f, 0.4f, 0.0f, 0.015f},
    {"studio-choir", "Air Choir Pad", "pad", "*", 9, 2.0f, 0.7f, 0.35f, 0.0f, 0.1f},
    {"studio-sweep", "Evolving Sweep Pad", "pad", "*", 9, 2.0f, 0.7f, 0.35f, 0.0f, 0.1f},
    {"ref-trap-pluck", "Trap Silk Pluck", "lead", "trap", 6, 0.38f, 0.88f, 0.38f, 0.0f, 0.004f},
    {"ref-trap-strings", "Short String Hook", "strings", "trap", 11, 0.8f, 0.82f, 0.35f, 0.0f, 0.025f},
    {"trap-air-reed", "Air Reed", "lead", "trap", 0, 1.8f, 0.85f, 0.24f, 0.0f, 0.045f},
    {"trap-shadow-ensemble", "Shadow Ensemble", "pad", "trap", 9, 2.3f, 0.8f, 0.2f, 0.0f, 0.12f},
    {"trap-muted-mallet", "Muted Mallet", "lead", "trap", 5, 0.65f, 0.85f, 0.28f, 0.0f, 0.008f},
    {"ref-velvet-ep", "Velvet Electric Piano", "piano", "rnb|pop|hiphop", 5, 1.25f, 0.84f, 0.38f, 0.0f, 0.012f},
    {"ref-neon-keys", "Neon Electric Keys", "piano", "pop|rnb", 5, 0.85f, 0.92f, 0.64f, 0.0f, 0.006f},
    {"ref-silk-bell", "Silk Bell Pluck", "lead", "pop|rnb", 7, 0.55f, 0.8f, 0.48f, 0.0f, 0.004f},
    {"ref-dusk-lead", "Dusk Sine Lead", "lead", "hiphop|rnb", 0, 0.8f, 0.88f, 0.32f, 0.05f, 0.02f},
    {"ref-neon-lead", "Neon Synth Lead", "lead", "pop", 8, 0.75f, 0.84f, 0.48f, 0.0f, 0.018f},
    {"ref-warm-pad", "Warm Analog Pad", "pad", "pop|rnb|hiphop", 9, 2.4f, 0.78f, 0.32f, 0.0f, 0.16f},
    {"ref-air-pad", "Air Synth Pad", "pad", "pop|rnb", 9, 1.8f, 0.76f, 0.52f, 0.0f, 0.1f},
    {"ref-pulse-bass", "Round Pulse Bass", "bass", "pop|rnb", 3, 0.65f, 1.08f, 0.34f, 0.0f, 0.008f},
    {"ref-sub-bass", "Velvet Sub Bass", "bass", "hiphop|rnb", 0, 1.0f, 0.98f, 0.18f, 0.0f, 0.01f},
    {"ref-clean-guitar", "Clean Picked Guitar", "guitar", "pop|rnb", 10, 0.75f, 0.82f, 0.46f, 0.0f, 0.006f},
}};

// Row order is part of the behaviour. The first row is what an unknown id resolves to, and the
// seeded choices in preset-choice.cpp index rows by their position within a category, so inserting
// or moving a row can give an existing seed another sound. The category field, not the id's
// prefix, decides where a row is offered: "mel-rhodes" is a piano and "bass-808-growl" an 808. The
// declared size must equal the number of rows, since too few would leave null ids at the end for
// the lookups to compare.
constexpr std::array<InstSpec, 67> kMainRows{{
    {"808-long", "808 Long", "808", "trap|drill|phonk|jersey", 0, 2.4f, 1.6f, 0.2f, 0.85f, 0.004f},
    {"808-dirty", "808 Dirty", "808", "trap|drill|phonk", 0, 1.8f, 2.2f, 0.35f, 0.9f, 0.004f},
    {"808-short", "808 Short", "808", "hiphop|jersey|pop|rnb", 0, 0.9f, 1.4f, 0.25f, 0.4f, 0.003f},
    {"808-slide", "808 Slide", "808", "drill|trap|phonk", 0, 2.1f, 1.8f, 0.28f, 1.0f, 0.004f},
    {"bass-reese", "Reese Bass", "bass", "dnb|ukg|edm", 4, 0.55f, 1.5f, 0.55f, 0.1f, 0.008f},
    {"bass-round", "Round Bass", "bass", "house|pop|rnb|gospel|country|folk|americana", 0, 0.7f, 1.2f, 0.3f, 0.15f, 0.01f},
    {"bass-moog", "Moog Bass", "bass", "funk|house|edm", 2, 0.5f, 1.4f, 0.48f, 0.12f, 0.008f},
    {"bass-finger", "Finger Bass", "bass", "funk|rnb|jazz|lofi|country|folk|americana|rock|hiphop|boombap|pop", 3, 0.35f, 1.1f, 0.4f, 0.08f, 0.006f},
    {"bass-afro", "Afro Bass", "bass", "afrobeats|reggaeton|dancehall", 1, 0.45f, 1.25f, 0.38f, 0.1f, 0.008f},
    {"bass-log", "VELTOR Log Drum", "bass", "amapiano", 0, 0.4f, 1.0f, 0.45f, 0.0f, 0.002f},
    {"bass-sub", "Sub Bass", "bass", "trap|hiphop|boombap|drill|phonk", 0, 0.8f, 1.3f, 0.15f, 0.2f, 0.012f},
    {"pad-analog", "Analog Pad", "pad", "trap|drill|phonk|edm|house|pop|rnb|hiphop", 9, 2.4f, 1.05f, 0.4f, 0.0f, 0.13f},
    {"pad-dark", "Dark Pad", "pad", "trap|drill|phonk|dnb|ukg|hiphop", 9, 2.8f, 1.2f, 0.3f, 0.0f, 0.16f},
    {"pad-air", "Air Pad", "pad", "pop|rnb|house|amapiano|afrobeats", 9, 2.1f, 0.88f, 0.58f, 0.0f, 0.14f},
    {"pno-grand", "Natural Grand Piano", "piano", "pop|rnb|gospel|house|hiphop|lofi|jazz|edm|trap|drill|phonk|jersey|ukg|funk|afrobeats|amapiano|reggaeton|dancehall|boombap|dnb", 12, 1.85f, 0.92f, 0.54f, 0.0f, 0.006f},
    {"pno-rhodes", "Rhodes", "piano", "rnb|lofi|jazz|gospel|boombap|soul|hiphop", 5, 1.1f, 0.88f, 0.46f, 0.0f, 0.016f},
    {"pno-muted", "Muted Keys", "piano", "amapiano|afrobeats|house|rnb|pop|hiphop", 12, 0.55f, 0.96f, 0.38f, 0.0f, 0.008f},
    {"gtr-nylon", "Natural Nylon Guitar", "guitar", "country|folk|americana|rnb|lofi|pop|afrobeats|amapiano|reggaeton|funk|rock|dancehall|boombap|jazz|gospel|hiphop", 10, 0.72f, 0.82f, 0.5f, 0.0f, 0.005f},
    {"gtr-electric", "Electric Guitar", "guitar", "country|folk|americana|rock|pop|funk|hiphop|rnb", 10, 0.55f, 1.22f, 0.6f, 0.0f, 0.004f},
    {"gtr-muted", "Muted Guitar", "guitar", "trap|drill|rnb|pop|phonk|hiphop|country|folk", 6, 0.32f, 1.02f, 0.48f, 0.0f, 0.003f},
    {"str-ensemble", "Strings", "strings", "trap|rnb|pop|drill|hiphop|gospel|edm|house", 11, 2.7f, 0.92f, 0.44f, 0.0f, 0.18f},
    {"str-pizz", "Pizzicato", "strings", "pop|rnb|hiphop|lofi|house", 6, 0.26f, 0.88f, 0.52f, 0.0f, 0.003f},
    {"str-cello", "Cello", "strings", "rnb|lofi|gospel|trap|drill|jazz", 11, 2.1f, 1.02f, 0.34f, 0.0f, 0.13f},
    {"mel-pluck", "Pluck", "lead", "trap|drill|pop|phonk|jersey|hiphop", 6, 0.38f, 1.08f, 0.6f, 0.0f, 0.007f},
    {"mel-saw", "Saw Lead", "lead", "edm|house|pop|dnb|ukg", 8, 0.48f, 1.18f, 0.68f, 0.0f, 0.014f},
    {"mel-square", "Chip Lead", "lead", "phonk|jersey|edm", 1, 0.32f, 1.12f, 0.56f, 0.0f, 0.01f},
    {"mel-flute", "Soft Lead", "lead", "lofi|jazz|gospel", 0, 0.7f, 0.82f, 0.48f, 0.0f, 0.07f},
    {"mel-tape", "Tape Lead", "lead", "rnb|lofi|pop|trap|boombap|hiphop", 0, 0.85f, 0.86f, 0.46f, 0.0f, 0.055f},
    {"mel-guitar", "Guitar Lead", "lead", "country|folk|americana|rock|pop|funk", 10, 0.58f, 1.1f, 0.58f, 0.0f, 0.004f},
    {"mel-rhodes", "Rhodes", "piano", "rnb|lofi|jazz|gospel|boombap|soul|hiphop", 5, 1.1f, 0.88f, 0.46f, 0.0f, 0.016f},
    {"mel-bell", "Bell", "bells", "amapiano|afrobeats|pop|rnb|house", 7, 0.95f, 0.9f, 0.7f, 0.0f, 0.005f},
    {"ctr-pluck", "Counter Pluck", "counter", "trap|pop|drill|house|rnb|phonk", 6, 0.3f, 1.02f, 0.58f, 0.0f, 0.006f},
    {"ctr-guitar", "Answer Guitar", "counter", "country|folk|americana|rock|rnb|pop|hiphop|afrobeats|lofi", 10, 0.48f, 0.92f, 0.5f, 0.0f, 0.004f},
    {"ctr-bell", "Answer Bell", "counter", "pop|amapiano|house|rnb", 7, 0.52f, 0.88f, 0.66f, 0.0f, 0.005f},
    {"arp-saw", "Arp Saw", "arp", "house|edm|pop|dnb|ukg", 8, 0.22f, 1.08f, 0.66f, 0.0f, 0.005f},
    {"arp-pluck", "Arp Pluck", "arp", "trap|pop|rnb|amapiano|house|drill", 6, 0.18f, 0.98f, 0.62f, 0.0f, 0.004f},
    {"arp-bell", "Arp Bell", "arp", "pop|house|afrobeats|amapiano", 7, 0.28f, 0.88f, 0.68f, 0.0f, 0.004f},
    {"keys-dark-uk", "UK Dark Keys", "piano", "ukdrill|drill|trap|hiphop", 12, 1.2f, 0.95f, 0.28f, 0.0f, 0.012f},
    {"keys-soft-dusk", "Soft Dusk Keys", "piano", "hiphop|rnb|boombap|ukdrill", 12, 1.4f, 0.88f, 0.36f, 0.0f, 0.014f},
    {"ep-velvet", "Velvet EP", "piano", "rnb|boombap|hiphop|soul|gospel", 5, 1.35f, 0.82f, 0.38f, 0.0f, 0.022f},
    {"ep-warm-glow", "Warm Glow EP", "piano", "rnb|boombap|gospel|hiphop|soul", 5, 1.25f, 0.86f, 0.46f, 0.0f, 0.018f},
    {"bell-drill", "Drill Bell", "bells", "drill|ukdrill|trap|phonk", 7, 1.1f, 0.95f, 0.48f, 0.0f, 0.004f},
    {"bell-glass", "Glass Bell", "bells", "trap|ukdrill|hiphop|pop|phonk", 7, 0.85f, 0.88f, 0.78f, 0.0f, 0.003f},
    {"pluck-trap-crystal", "Trap Crystal", "lead", "trap|phonk|jersey|drill", 6, 0.28f, 1.15f, 0.74f, 0.0f, 0.004f},
    {"pluck-dark-mute", "Dark Mute Pluck", "lead", "hiphop|drill|ukdrill|trap", 6, 0.26f, 1.05f, 0.32f, 0.0f, 0.005f},
    {"pluck-warm-silk", "Warm Silk Pluck", "lead", "rnb|hiphop|boombap|pop", 6, 0.42f, 0.95f, 0.48f, 0.0f, 0.008f},
    {"keys-atm", "Atmosphere Keys", "pad", "ukdrill|trap|hiphop|rnb", 9, 2.2f, 0.9f, 0.34f, 0.0f, 0.1f},
    {"pad-cold-air", "Cold Air Pad", "pad", "ukdrill|trap|drill|hiphop", 9, 2.5f, 0.92f, 0.42f, 0.0f, 0.15f},
    {"pad-warm-bloom", "Warm Bloom Pad", "pad", "rnb|hiphop|boombap|pop|gospel", 9, 2.3f, 0.85f, 0.5f, 0.0f, 0.14f},
    {"texture-grain", "Grain Texture", "pad", "ukdrill|hiphop|drill|trap", 9, 1.8f, 1.05f, 0.3f, 0.0f, 0.09f},
    {"gtr-clean-rnb", "Clean R&B Guitar", "guitar", "rnb|pop|hiphop|soul", 10, 0.65f, 0.9f, 0.52f, 0.0f, 0.006f},
    {"gtr-ambient-wash", "Ambient Guitar", "guitar", "rnb|hiphop|ukdrill|lofi", 10, 1.4f, 0.78f, 0.38f, 0.0f, 0.04f},
    {"str-dark-low", "Dark Low Strings", "strings", "ukdrill|trap|drill|hiphop", 11, 2.4f, 0.95f, 0.28f, 0.0f, 0.16f},
    {"choir-soft-air", "Soft Air Choir", "pad", "rnb|hiphop|gospel|trap|boombap", 9, 2.6f, 0.8f, 0.4f, 0.0f, 0.18f},
    {"keys-chop", "Chopped Keys", "piano", "boombap|hiphop|lofi", 12, 0.45f, 0.98f, 0.42f, 0.0f, 0.004f},
    {"mallet-soft", "Soft Mallet", "bells", "trap|drill|ukdrill|hiphop|pop", 7, 0.7f, 0.85f, 0.55f, 0.0f, 0.006f},
    {"perc-melodic", "Melodic Perc", "bells", "trap|afrobeats|hiphop|ukdrill", 6, 0.22f, 1.0f, 0.5f, 0.0f, 0.003f},
    {"bass-808-growl", "808 Growl", "808", "trap|drill|ukdrill|phonk", 0, 2.2f, 2.4f, 0.32f, 0.92f, 0.005f},
    {"bell-trap-chime", "Trap Chime Bell", "bells", "trap|phonk", 7, 0.92f, 0.92f, 0.62f, 0.0f, 0.004f},
    {"pluck-trap-wire", "Trap Wire Pluck", "lead", "trap|phonk", 6, 0.3f, 1.12f, 0.58f, 0.0f, 0.004f},
    {"pad-trap-haze", "Trap Haze Pad", "pad", "trap|phonk|hiphop", 9, 2.35f, 0.88f, 0.36f, 0.0f, 0.13f},
    {"keys-drill-ice", "Drill Ice Keys", "piano", "ukdrill|drill", 12, 1.15f, 0.98f, 0.24f, 0.0f, 0.01f},
    {"mallet-drill-cold", "Cold Drill Mallet", "bells", "ukdrill|drill|trap", 7, 0.75f, 0.9f, 0.42f, 0.0f, 0.005f},
    {"texture-drill-fog", "Drill Fog Texture", "pad", "ukdrill|drill", 9, 1.95f, 1.02f, 0.26f, 0.0f, 0.11f},
    {"ep-rnb-silk", "R&B Silk EP", "piano", "rnb|soul|gospel", 5, 1.3f, 0.84f, 0.44f, 0.0f, 0.02f},
    {"organ-rnb-swell", "R&B Soft Organ", "piano", "rnb|gospel|soul", 9, 1.6f, 0.8f, 0.4f, 0.0f, 0.08f},
    {"pad-rnb-velvet", "R&B Velvet Pad", "pad", "rnb|soul|pop", 9, 2.4f, 0.82f, 0.48f, 0.0f, 0.15f},
}};

// Pairs one preset id with a complete envelope, so none of the row's own attack, decay or
// brightness reaches the result. For "mel-pluck" the row says 0.007 s attack and 0.38 s decay, but
// the entry gives 0.0014 s and 0.18 s.
struct ToneOverride
{
    // Must equal InstSpec::id exactly; with a misspelt id the entry is never used and the preset
    // quietly takes the derived envelope.
    const char* id;
    // Sixteen positional values in PresetTone order: seven for the amplitude, eight for the
    // filter, then oneShot. Reordering that struct would silently shift the numbers in the table
    // below. "gtr-electric", "mel-guitar" and "ctr-guitar" hold the same numbers as separate
    // copies, so a change to one does not reach the others.
    PresetTone tone;
};

// Presets whose sound was tuned by ear: their envelopes replace the category rule outright.
constexpr std::array<ToneOverride, 49> kToneOverrides{{
    {"808-short", {0.0f, 0.003f, 0.028f, 0.68f, 0.26f, 0.36f, 0.62f, 0.0f, 0.002f, 0.012f, 0.22f, 0.14f, 0.28f, 0.12f, 0.38f, true}},
    {"bass-log", {0.0f, 0.002f, 0.0f, 0.26f, 0.24f, 0.035f, 0.65f, 0.0f, 0.001f, 0.0f, 0.1f, 0.0f, 0.035f, 0.6f, 0.0f, false}},
    {"pad-analog", {0.008f, 0.22f, 0.06f, 0.65f, 0.74f, 1.55f, 1.85f, 0.04f, 0.38f, 0.1f, 1.8f, 0.38f, 1.7f, 0.1f, 0.48f, false}},
    {"pad-dark", {0.018f, 0.3f, 0.08f, 0.85f, 0.8f, 1.9f, 2.1f, 0.06f, 0.48f, 0.12f, 2.4f, 0.22f, 2.1f, 0.07f, 0.4f, false}},
    {"pad-air", {0.01f, 0.24f, 0.05f, 0.55f, 0.7f, 1.7f, 1.7f, 0.05f, 0.42f, 0.08f, 2.0f, 0.42f, 1.8f, 0.12f, 0.58f, false}},
    {"pno-grand", {0.0f, 0.0025f, 0.004f, 1.45f, 0.16f, 1.35f, 0.55f, 0.0f, 0.0015f, 0.0f, 0.28f, 0.12f, 0.9f, 0.48f, 0.38f, true}},
    {"pno-rhodes", {0.0f, 0.008f, 0.012f, 0.95f, 0.34f, 1.15f, 0.7f, 0.0f, 0.01f, 0.008f, 0.55f, 0.22f, 0.85f, 0.32f, 0.36f, true}},
    {"mel-rhodes", {0.0f, 0.008f, 0.012f, 0.95f, 0.34f, 1.15f, 0.7f, 0.0f, 0.01f, 0.008f, 0.55f, 0.22f, 0.85f, 0.32f, 0.36f, true}},
    {"pno-muted", {0.0f, 0.003f, 0.002f, 0.2f, 0.06f, 0.16f, 0.5f, 0.0f, 0.002f, 0.0f, 0.1f, 0.05f, 0.12f, 0.28f, 0.42f, true}},
    {"gtr-nylon", {0.0f, 0.0035f, 0.006f, 0.48f, 0.12f, 0.38f, 0.6f, 0.0f, 0.002f, 0.0f, 0.16f, 0.1f, 0.28f, 0.3f, 0.4f, true}},
    {"gtr-electric", {0.0f, 0.0025f, 0.008f, 0.34f, 0.16f, 0.26f, 0.5f, 0.0f, 0.002f, 0.0f, 0.14f, 0.12f, 0.22f, 0.26f, 0.5f, true}},
    {"mel-guitar", {0.0f, 0.0025f, 0.008f, 0.34f, 0.16f, 0.26f, 0.5f, 0.0f, 0.002f, 0.0f, 0.14f, 0.12f, 0.22f, 0.26f, 0.5f, true}},
    {"ctr-guitar", {0.0f, 0.0025f, 0.008f, 0.34f, 0.16f, 0.26f, 0.5f, 0.0f, 0.002f, 0.0f, 0.14f, 0.12f, 0.22f, 0.26f, 0.5f, true}},
    {"gtr-muted", {0.0f, 0.0012f, 0.004f, 0.11f, 0.02f, 0.07f, 0.45f, 0.0f, 0.001f, 0.0f, 0.06f, 0.0f, 0.06f, 0.22f, 0.62f, true}},
    {"str-ensemble", {0.012f, 0.2f, 0.07f, 0.75f, 0.82f, 1.15f, 1.75f, 0.05f, 0.32f, 0.1f, 1.5f, 0.45f, 1.2f, 0.12f, 0.4f, false}},
    {"str-pizz", {0.0f, 0.0012f, 0.003f, 0.14f, 0.0f, 0.12f, 0.42f, 0.0f, 0.001f, 0.0f, 0.08f, 0.0f, 0.1f, 0.34f, 0.55f, true}},
    {"str-cello", {0.018f, 0.16f, 0.05f, 0.62f, 0.76f, 0.95f, 1.65f, 0.04f, 0.24f, 0.08f, 1.2f, 0.38f, 1.0f, 0.1f, 0.34f, false}},
    {"mel-pluck", {0.0f, 0.0014f, 0.01f, 0.18f, 0.08f, 0.12f, 0.4f, 0.0f, 0.001f, 0.006f, 0.11f, 0.05f, 0.1f, 0.2f, 0.72f, true}},
    {"ctr-pluck", {0.0f, 0.0014f, 0.01f, 0.18f, 0.08f, 0.12f, 0.4f, 0.0f, 0.001f, 0.006f, 0.11f, 0.05f, 0.1f, 0.2f, 0.72f, true}},
    {"mel-saw", {0.0f, 0.011f, 0.018f, 0.28f, 0.6f, 0.24f, 0.75f, 0.0f, 0.008f, 0.012f, 0.32f, 0.26f, 0.28f, 0.16f, 0.62f, false}},
    {"mel-square", {0.0f, 0.004f, 0.01f, 0.16f, 0.48f, 0.14f, 0.55f, 0.0f, 0.003f, 0.006f, 0.14f, 0.2f, 0.16f, 0.2f, 0.55f, false}},
    {"mel-flute", {0.01f, 0.08f, 0.03f, 0.42f, 0.7f, 0.38f, 1.45f, 0.02f, 0.14f, 0.04f, 0.8f, 0.48f, 0.45f, 0.18f, 0.28f, false}},
    {"mel-tape", {0.014f, 0.07f, 0.04f, 0.5f, 0.66f, 0.48f, 1.35f, 0.02f, 0.12f, 0.05f, 0.9f, 0.4f, 0.55f, 0.16f, 0.32f, false}},
    {"mel-bell", {0.0f, 0.002f, 0.008f, 0.75f, 0.14f, 1.65f, 0.5f, 0.0f, 0.002f, 0.0f, 0.4f, 0.1f, 1.2f, 0.38f, 0.42f, true}},
    {"ctr-bell", {0.0f, 0.002f, 0.008f, 0.75f, 0.14f, 1.65f, 0.5f, 0.0f, 0.002f, 0.0f, 0.4f, 0.1f, 1.2f, 0.38f, 0.42f, true}},
    {"mallet-soft", {0.0f, 0.002f, 0.008f, 0.75f, 0.14f, 1.65f, 0.5f, 0.0f, 0.002f, 0.0f, 0.4f, 0.1f, 1.2f, 0.38f, 0.42f, true}},
    {"arp-saw", {0.0f, 0.0016f, 0.006f, 0.1f, 0.04f, 0.07f, 0.45f, 0.0f, 0.0012f, 0.004f, 0.07f, 0.04f, 0.06f, 0.18f, 0.7f, true}},
    {"arp-pluck", {0.0f, 0.001f, 0.005f, 0.09f, 0.0f, 0.06f, 0.38f, 0.0f, 0.0008f, 0.003f, 0.05f, 0.0f, 0.05f, 0.22f, 0.78f, true}},
    {"arp-bell", {0.0f, 0.0012f, 0.004f, 0.16f, 0.04f, 0.14f, 0.42f, 0.0f, 0.001f, 0.0f, 0.08f, 0.04f, 0.12f, 0.36f, 0.5f, true}},
    {"keys-dark-uk", {0.0f, 0.004f, 0.006f, 1.1f, 0.22f, 0.95f, 0.55f, 0.0f, 0.002f, 0.0f, 0.22f, 0.1f, 0.7f, 0.28f, 0.36f, true}},
    {"keys-soft-dusk", {0.0f, 0.004f, 0.006f, 1.1f, 0.22f, 0.95f, 0.55f, 0.0f, 0.002f, 0.0f, 0.22f, 0.1f, 0.7f, 0.4f, 0.36f, true}},
    {"ep-velvet", {0.0f, 0.01f, 0.014f, 1.1f, 0.4f, 1.25f, 0.72f, 0.0f, 0.012f, 0.01f, 0.6f, 0.26f, 0.9f, 0.28f, 0.34f, true}},
    {"ep-warm-glow", {0.0f, 0.01f, 0.014f, 1.1f, 0.4f, 1.25f, 0.72f, 0.0f, 0.012f, 0.01f, 0.6f, 0.26f, 0.9f, 0.34f, 0.34f, true}},
    {"bell-drill", {0.0f, 0.0025f, 0.006f, 0.95f, 0.1f, 1.4f, 0.48f, 0.0f, 0.002f, 0.0f, 0.35f, 0.08f, 1.0f, 0.28f, 0.38f, true}},
    {"bell-glass", {0.0f, 0.0015f, 0.004f, 0.55f, 0.08f, 1.8f, 0.42f, 0.0f, 0.0015f, 0.0f, 0.25f, 0.06f, 1.4f, 0.45f, 0.55f, true}},
    {"pluck-trap-crystal", {0.0f, 0.0012f, 0.008f, 0.16f, 0.06f, 0.1f, 0.38f, 0.0f, 0.001f, 0.004f, 0.09f, 0.04f, 0.08f, 0.24f, 0.8f, true}},
    {"pluck-dark-mute", {0.0f, 0.0012f, 0.008f, 0.16f, 0.06f, 0.1f, 0.38f, 0.0f, 0.001f, 0.004f, 0.09f, 0.04f, 0.08f, 0.16f, 0.65f, true}},
    {"pluck-warm-silk", {0.0f, 0.0012f, 0.008f, 0.28f, 0.06f, 0.1f, 0.38f, 0.0f, 0.001f, 0.004f, 0.09f, 0.04f, 0.08f, 0.24f, 0.65f, true}},
    {"perc-melodic", {0.0f, 0.0012f, 0.008f, 0.16f, 0.06f, 0.1f, 0.38f, 0.0f, 0.001f, 0.004f, 0.09f, 0.04f, 0.08f, 0.24f, 0.65f, true}},
    {"keys-atm", {0.012f, 0.26f, 0.06f, 0.7f, 0.72f, 1.7f, 1.8f, 0.05f, 0.4f, 0.1f, 2.0f, 0.35f, 1.8f, 0.1f, 0.45f, false}},
    {"pad-warm-bloom", {0.012f, 0.26f, 0.06f, 0.7f, 0.72f, 1.7f, 1.8f, 0.05f, 0.4f, 0.1f, 2.0f, 0.35f, 1.8f, 0.1f, 0.45f, false}},
    {"choir-soft-air", {0.012f, 0.26f, 0.06f, 0.7f, 0.72f, 1.7f, 1.8f, 0.05f, 0.4f, 0.1f, 2.0f, 0.35f, 1.8f, 0.1f, 0.45f, false}},
    {"pad-cold-air", {0.012f, 0.26f, 0.06f, 0.7f, 0.72f, 1.7f, 1.8f, 0.05f, 0.4f, 0.1f, 2.0f, 0.35f, 1.8f, 0.14f, 0.45f, false}},
    {"texture-grain", {0.012f, 0.26f, 0.06f, 0.7f, 0.72f, 1.7f, 1.8f, 0.05f, 0.4f, 0.1f, 2.0f, 0.35f, 1.8f, 0.1f, 0.55f, false}},
    {"gtr-clean-rnb", {0.0f, 0.003f, 0.008f, 0.4f, 0.14f, 0.3f, 0.55f, 0.0f, 0.002f, 0.0f, 0.16f, 0.12f, 0.28f, 0.28f, 0.42f, true}},
    {"gtr-ambient-wash", {0.0f, 0.03f, 0.008f, 0.9f, 0.55f, 0.8f, 0.55f, 0.0f, 0.002f, 0.0f, 0.16f, 0.12f, 0.28f, 0.28f, 0.42f, false}},
    {"str-dark-low", {0.02f, 0.22f, 0.08f, 0.8f, 0.78f, 1.2f, 1.7f, 0.05f, 0.3f, 0.1f, 1.6f, 0.32f, 1.2f, 0.08f, 0.32f, false}},
    {"keys-chop", {0.0f, 0.004f, 0.006f, 0.35f, 0.08f, 0.22f, 0.55f, 0.0f, 0.002f, 0.0f, 0.22f, 0.1f, 0.7f, 0.4f, 0.36f, true}},
    {"bass-808-growl", {0.0f, 0.005f, 0.02f, 2.0f, 0.2f, 0.5f, 0.65f, 0.0f, 0.004f, 0.012f, 0.32f, 0.1f, 0.4f, 0.12f, 0.55f, true}},
}};

// The colour and gain a new part starts with, kept in one row so that both lookups agree on which
// roles are known.
struct RoleLook
{
    const char* role;
    uint32_t colour;
    float gain;
};

// Searched from the top, so a repeated role would use its first row. Gains run from 0.34 for "arp"
// to 0.88 for "lead".
constexpr std::array<RoleLook, 8> kRoleLooks{{
    {"pad", 0xFF94A3B8u, 0.52f},
    {"piano", 0xFFFDE68Au, 0.7f},
    {"guitar", 0xFFFDBA74u, 0.6f},
    {"strings", 0xFFC4B5FDu, 0.48f},
    {"lead", 0xFFFB7185u, 0.88f},
    {"counter", 0xFF67E8F9u, 0.52f},
    {"arp", 0xFF86EFACu, 0.34f},
    {"bells", 0xFFF9A8D4u, 0.42f},
}};

// Used for role words without a row, among them "bass", "808", "keys" and "winds". It has the
// lead's colour but a gain of 0.7 instead of 0.88. Its empty role text is never compared.
constexpr RoleLook kOtherRoleLook{"", 0xFFFB7185u, 0.7f};

// Compares contents; == on two const char pointers would compare addresses, and equal literals
// need not share one. Neither argument may be null, as strcmp reads both.
bool sameText(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Returns a reference to a constant table entry. The loop variable must stay a reference too: a
// copy would be gone by the time the caller read the result.
const RoleLook& roleLookFor(const juce::String& role)
{
    for (const auto& look : kRoleLooks)
        if (role == look.role)
            return look;
    return kOtherRoleLook;
}

// The general envelope, chosen by category alone; voice kind, drive, brightness and glide play no
// part here. std::max puts a floor under the values taken from the row, so a short decay or attack
// never scales down to almost nothing.
PresetTone categoryTone(const InstSpec& record)
{
    // An 808 keeps its row's full decay, with a floor of 0.55 s: "808-long" gets a time constant
    // of 2.4 s. The row's attack is not read; 0.004 s is used instead. oneShot is true, so the
    // sound rings through its decay even when the note is short.
    if (sameText(record.category, "808"))
        return {0.0f, 0.004f, 0.018f, std::max(record.decay, 0.55f), 0.22f, 0.45f, 0.7f,
                0.0f, 0.003f, 0.01f, 0.28f, 0.12f, 0.35f, 0.1f, 0.42f, true};
    // A bass uses 45 % of its row's decay, at least 0.18 s. "bass-finger" with 0.35 s would come
    // to 0.1575 and is raised to 0.18; "bass-round" with 0.7 s gets 0.315. The sustain of 0.58 is
    // well above the 808's 0.22, and without oneShot the note's length shapes the sound.
    if (sameText(record.category, "bass"))
        return {0.0f, 0.006f, 0.012f, std::max(record.decay * 0.45f, 0.18f), 0.58f, 0.14f, 0.65f,
                0.0f, 0.004f, 0.008f, 0.16f, 0.18f, 0.16f, 0.11f, 0.68f, false};
    // The other categories take 35 % of the decay, at least 0.12 s, and derive both attacks from
    // the row. For "modal-wood", 0.65 s gives 0.2275 s; its 0.002 s attack is raised to 0.003, and
    // the filter's 0.0016 to 0.004. A slow pad clears both floors: "trap-shadow-ensemble" keeps
    // 0.12 s and gets a filter attack of 0.096 s.
    return {0.0f, std::max(record.attack, 0.003f), 0.008f, std::max(record.decay * 0.35f, 0.12f), 0.45f, 0.28f, 1.0f,
            0.0f, std::max(record.attack * 0.8f, 0.004f), 0.004f, 0.22f, 0.25f, 0.25f, 0.2f, 0.45f, false};
}

// The "ref-" presets were voiced against reference mixes; their attack is kept as written,
// without the general rule's floor.
PresetTone referenceTone(const InstSpec& record, const PresetTone& categoryResult)
{
    // Voice kind is tested before category, so "ref-silk-bell", a lead with voice kind 7, rings
    // like the two "ref-" electric pianos instead of taking the lead branch below. The decay is
    // the row's own, unscaled, and the filter opening follows brightness: 0.48 * 0.55 = 0.264 for
    // the silk bell, 0.64 * 0.55 = 0.352 for "ref-neon-keys".
    if (record.voiceKind == 5 || record.voiceKind == 7)
        return {0.0f, record.attack, 0.01f, record.decay, 0.12f, 0.28f, 0.65f,
                0.0f, 0.006f, 0.0f, 0.3f, 0.12f, 0.25f, 0.18f, record.brightness * 0.55f, true};
    // Only the attack comes from the row here. The decay is fixed at 0.65 s, so the 2.4 s of
    // "ref-warm-pad" and the 1.8 s of "ref-air-pad" have no effect on the envelope.
    if (record.voiceKind == 9)
        return {0.0f, record.attack, 0.03f, 0.65f, 0.68f, 0.65f, 1.4f,
                0.0f, 0.2f, 0.0f, 0.7f, 0.3f, 0.6f, 0.1f, 0.25f, false};
    // Again only the attack varies: "ref-dusk-lead" has 0.02 s and "ref-neon-lead" 0.018 s, and
    // the rest of their envelopes is identical.
    if (sameText(record.category, "lead"))
        return {0.0f, record.attack, 0.015f, 0.24f, 0.52f, 0.18f, 0.8f,
                0.0f, 0.018f, 0.0f, 0.28f, 0.25f, 0.18f, 0.14f, 0.32f, false};
    // The remaining reference rows, basses, strings and a guitar, keep what categoryTone gave
    // them: "ref-sub-bass" has a decay of 1.0 * 0.45 = 0.45 s.
    return categoryResult;
}
} // namespace

std::span<const InstSpec> specialPresetRows()
{
    return kSpecialRows;
}

std::span<const InstSpec> mainPresetRows()
{
    return kMainRows;
}

// Returns the address of a table entry, so both loops must bind by reference; a copied row would
// leave a dangling pointer. Since an unknown or empty id also yields a row, a caller that needs to
// know whether the id exists has to compare the returned id with its own.
const InstSpec* findPresetRecord(const juce::String& id)
{
    for (const auto& row : kSpecialRows)
        if (id == row.id)
            return &row;
    for (const auto& row : kMainRows)
        if (id == row.id)
            return &row;
    return &kMainRows.front();
}

// Each stage replaces the whole struct, so nothing left in out from an earlier preset survives. A
// tuned entry ends the search at once, which also keeps the "ref-" stage from altering it.
// record.id must not be null, but the record need not come from the tables.
void presetToneParams(PresetTone& out, const InstSpec& record)
{
    for (const auto& entry : kToneOverrides)
    {
        if (sameText(entry.id, record.id))
        {
            out = entry.tone;
            return;
        }
    }
    out = categoryTone(record);
    // Tests the first four characters only. referenceTone returns a fresh value, so reading out
    // while assigning to it does not mix old and new fields. "ref-velvet-ep" passes through both
    // stages: the category rule gives 1.25 * 0.35 = 0.4375 s of decay, then the branch for voice
    // kind 5 puts back the full 1.25 s.
    if (std::strncmp(record.id, "ref-", 4) == 0)
        out = referenceTone(record, out);
}

uint32_t partColourForRole(const juce::String& role)
{
    return roleLookFor(role).colour;
}

float partGainForRole(const juce::String& role)
{
    return roleLookFor(role).gain;
}
