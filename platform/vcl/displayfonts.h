// The window layer's part of the program's shut-down.
#pragma once

// Once every window is gone: GTK lets go of the fonts it shaped its texts with,
// so that the raster caches can be released after it (ReleaseRasterCaches).
void ReleaseDisplayFonts();
