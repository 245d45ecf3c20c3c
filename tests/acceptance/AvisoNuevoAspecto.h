#pragma once
// The first activation of the main window on a user's first start tells of
// the program's look; the log shows it after the login.
inline constexpr const char* kAvisoNuevoAspecto =
    "I: Kessar ERP tiene ahora un nuevo aspecto (tema Vevovudu). Si desea volver al formato anterior, o escoger uno nuevo, "
    "puede cambiarlo en su Configuración Personal (dentro del menú Aplicación).";
