// The source that makes the libraries' precompiled header; it defines
// nothing.
