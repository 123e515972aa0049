// Runs in the same working directory take turns at their file work, so that
// one run never reads pVigConfig while another makes or reads it.
#pragma once

// Waits, for ten seconds at most, for this run's turn in the working
// directory, and returns what holds it (-1: nothing). A run that cannot
// have its turn, because another program keeps it or the directory cannot
// be opened, goes on without it.
int waitForTurn();

// Ends the turn, which also ends by itself when the process does, however
// it ends.
void endTurn(int turn);
