#pragma once

#include "genres/composition-records.h"
#include "online/chart-store.h"
#include "sounds/drum-kit-library.h"
#include "sounds/eight08-calibration.h"
#include "style/trend-bias.h"

// Everything one studio keeps between songs, owned in one place and passed explicitly to
// whatever composes, plays or looks things up for that studio (or just the store a function
// needs). Two studios, or two tests, each make their own and share nothing.
class StudioContext
{
public:
    StudioContext() = default;

    /** The program's one studio, made on first use and kept until exit. Only the program
        itself (the processor) opens this door; library code is always handed a context. */
    static StudioContext& processWide();

    /** The listen strip's switches, the take request, the last genre route and the melodic
        family history. */
    CompositionRecords composition;
    /** The trend source and the weights the strategy builder sets before each blend. */
    TrendSettings trends;
    /** Declared before the drum kits, which tune their 808 files with it. */
    Eight08CalibrationStore eight08Calibration;
    DrumKitLibrary drumKits { eight08Calibration };
    ChartStore charts { chartsJsonFile() };

    StudioContext(const StudioContext&) = delete;
    StudioContext& operator=(const StudioContext&) = delete;
};
