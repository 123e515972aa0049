// A lock on the working directory, so that runs there do their file work one
// at a time: one run never reads pVigConfig while another makes or reads it.
#pragma once

// Waits, for ten seconds at most, to lock the working directory, and returns
// what holds the lock (-1: nothing). A run that cannot have the lock,
// because another program keeps it or the directory cannot be opened, goes
// on without it.
int lockDirectory();

// Lets the lock go, which also happens by itself when the process ends,
// however it ends.
void unlockDirectory(int lock);
