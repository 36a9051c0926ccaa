// Keeps the resource object library non-empty; the resource data comes from rcc.
