// Gives the 40 to which UpperValue adds 2.
int BaseValue() { return 40; }
