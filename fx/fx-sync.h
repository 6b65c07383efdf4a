#pragma once

// Note divisions that the delay time and the reverb pre-delay follow when synced to the tempo.

constexpr int delayDivisionCount = 14;
constexpr int preDelayDivisionCount = 12;

/** Display names of the delay divisions 0..13 ("1/1" .. "1/16 T"). */
extern const char* const delayDivisionNames[delayDivisionCount];
/** Display names of the pre-delay divisions 0..11 ("1/64" .. "1/8 T"). */
extern const char* const preDelayDivisionNames[preDelayDivisionCount];

/** Quarter notes of a delay division; one outside the table counts as an eighth. */
double delayDivisionBeats(int division);
/** Quarter notes of a pre-delay division; one outside the table counts as a 32nd. */
double preDelayDivisionBeats(int division);

/** The synced delay time in ms: one division at the tempo (held to 20..400 BPM), then held to 1..2000 ms. */
double syncedDelayMs(double bpm, int division);
/** The synced pre-delay in ms, held to 0..250 ms. */
double syncedPreDelayMs(double bpm, int division);
