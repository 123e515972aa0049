/* A libwiringPi whose set-up fails, as on a Pi where GPIO cannot be opened.
 * The end-to-end tests put it first on the library path. */

int wiringPiSetup(void);

int wiringPiSetup(void) {
    return -1;
}
