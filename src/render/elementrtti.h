// What scripts see of elements and documents through reflection.
#pragma once

// Keeps the reflection blocks of TElement and THtDocument in a program that
// links the render library (the script adapter calls it at start-up).
void LinkElementReflection();
