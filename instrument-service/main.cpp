#include "instrument-service/service-application.h"

// VELTOR Instrument Service: started by VELTOR Tromz as a child process, it talks only
// through its argument array, its exit code and the files it writes.
START_JUCE_APPLICATION(InstrumentService::Application)
