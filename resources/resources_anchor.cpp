// The resource library needs at least one source of its own.
int rovaneResourcesAnchor = 0;
