#pragma once

namespace pelicardia {

// Lets every container build real controls for the automatic entries of its form record
// ("Auto.Button" becomes a Button). The application calls it once at start-up, before it
// builds its first form.
void install_controls();

} // namespace pelicardia
