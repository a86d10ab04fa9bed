// The library "VEK1A" is the vessel code linked whole; this file only gives it a source of its own.
