// UpperValue adds 2 to a BaseValue defined elsewhere: 40 gives 42.
int BaseValue();

int UpperValue() { return BaseValue() + 2; }
