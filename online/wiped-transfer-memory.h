#pragma once

// The transfer library keeps its own copies of what it sends (the request it builds, its
// upload buffer) and frees them without clearing them, so a posted password would stay in
// the process's free memory. Handing it allocation functions that wipe every block before
// freeing it closes that. They are only taken when the library is initialised for the first
// time in the process, so the studio does that before anything else uses the library.

/** Initialises the transfer library with the wiping allocation functions; false when the
    library could not be initialised. */
bool initialiseTransferLibraryWithWipedMemory();
