// Keeps the harness library buildable before its sources exist.
