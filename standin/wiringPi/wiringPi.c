/* Host stand-in for the wiringPi library, for machines without Raspberry Pi
 * GPIO: it offers the set-up routine pinVigil calls, and a host has nothing
 * to set up. */

int wiringPiSetup(void);

int wiringPiSetup(void) {
    return 0;
}
