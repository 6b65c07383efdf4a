#pragma once

/** The one-pole low and high cut of an echo or reverb path; a cut set to off stays out of
    the signal. */
struct CutFilterCoefficients
{
    bool lowOn = false;
    float lowK = 0.0f;
    bool highOn = false;
    float highK = 1.0f;
};

/** A low cut from 20 Hz (held to 2000 Hz) and a high cut below 19999 Hz (held to 1000 Hz and
    above) at a sample rate. */
CutFilterCoefficients cutFilterCoefficients(double sampleRate, float lowCutHz, float highCutHz);
