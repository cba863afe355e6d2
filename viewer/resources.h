// The viewer's resource tables, handed to the window layer at start-up.
#pragma once

struct ResourceSet;

const ResourceSet& ViewerResources();
