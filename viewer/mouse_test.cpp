// Mouse handlers.
