// Placeholder until the layer's sources arrive.
