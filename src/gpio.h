// The one wiringPi routine the program calls. On a Raspberry Pi it comes from
// the installed libwiringPi; on a host without GPIO, from the stand-in.
#pragma once

// Sets up the GPIO library; -1 means failure, any other value success.
extern "C" int wiringPiSetup(void);
