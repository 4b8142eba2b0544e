// Exports one function under its unmangled C name, which returns 1.
extern "C" int SupportedValue() { return 1; }
