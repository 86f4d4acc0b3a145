/* A child that costs nothing of its own: a static program that only ends
 * with 0, so that a peak-memory figure, which counts the children waited
 * for, shows the command rather than a dynamically linked child. */
int main(void) {
    return 0;
}
