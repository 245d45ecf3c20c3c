#pragma once
// Makes the custom reports reachable from the menus: the runner opens on a
// report chosen under "Informes" (its access logged), and the designer is a
// window the framework opens by its form name ("fGENECINF").
void InstalarInformesPersonalizados();
