/* The read-back job of pinVigil written as a plain C stdio program, as the
 * yardstick for its start-up cost: banner, GPIO set-up, open the
 * configuration file, report its first three value lines. The build defines
 * PINVIGIL_RELEASE, the release the banner names. */
#include <stdio.h>
#include <stdlib.h>

int wiringPiSetup(void);

static char line[1024];

static int readValue(FILE* in) {
    do {
        line[0] = '\0';
        if (fgets(line, 512, in) == NULL) line[0] = '\0';
    } while (line[0] == '#');
    return atoi(line);
}

int main(void) {
    printf("\npinVigil v%g\n(c) 2026 the pinVigil authors\n", PINVIGIL_RELEASE);
    fflush(stdout);
    if (wiringPiSetup() == -1) return 1;
    FILE* in = fopen("pVigConfig", "r");
    if (in == NULL) return 99;
    fputs("\nKonfigurationsdatei gefunden!\n\n", stdout);
    printf("Eingang : %d\n", readValue(in));
    fflush(stdout);
    printf("wird ein Ausgang gesetzt : %d\n", readValue(in));
    fflush(stdout);
    printf("Ausgang : %d\n", readValue(in));
    fflush(stdout);
    fclose(in);
    return 0;
}
