#pragma once
// What the main window tells a user at the first start: the look the program
// now wears and where to change it. The start-up tests find it in the message
// log right after the login.
inline constexpr const char* kAvisoNuevoAspecto =
    "I: Kessar ERP tiene ahora un nuevo aspecto (tema Vevovudu). Si desea volver al formato anterior, o escoger uno nuevo, "
    "puede cambiarlo en su Configuración Personal (dentro del menú Aplicación).";
