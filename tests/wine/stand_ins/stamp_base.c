/* The program the Wine tier copies wherever a scenario puts a versioned file,
 * restamping its version resource.  It does nothing. */
int main(void) { return 0; }
