#pragma once
// Makes the stored user queries reachable from the menus: a query chosen
// under "Adicional" opens its runner.
void InstalarConsultasUsuario();
