-- BvCon<code>: the own database of one accounting company.
--
-- Type choices:
--   years (ejer, ven_eje, reg_ano) smallint. reg_ano is a year, not a date: the restore
--   compares it with the copy's year ("reg_ano <= <year>");
--   accounts (may_cuenta, amo_cta, dia_cta, ven_cta, pla_cuenta) nvarchar(12);
--   tax identifiers nvarchar(15), address numbers (ndir) tinyint;
--   dates datetime; amounts float; withdrawal mark May_Baja nvarchar(1) "S"/"N".
-- Keys: subaccounts by may_cuenta, payment methods by fpa_cod, predefined entries by
-- pre_cod, the chart of accounts by pla_cuenta.

CREATE TABLE diario (
  ejer smallint NOT NULL,
  dia_asi int NULL,
  dia_fec datetime NULL,
  dia_cta nvarchar(12) NULL,
  dia_con nvarchar(60) NULL,
  dia_debe float NULL,
  dia_haber float NULL,
  dia_nif nvarchar(15) NULL,
  ndir tinyint NULL
)
GO
CREATE INDEX IX_diario_ejer ON diario (ejer, dia_asi)
GO

CREATE TABLE vencim (
  ven_eje smallint NOT NULL,
  ven_fec datetime NULL,
  ven_cta nvarchar(12) NULL,
  ven_imp float NULL
)
GO
CREATE INDEX IX_vencim_eje ON vencim (ven_eje)
GO

CREATE TABLE reginv (
  reg_ano smallint NOT NULL,
  reg_cta nvarchar(12) NULL,
  reg_imp float NULL
)
GO
CREATE INDEX IX_reginv_ano ON reginv (reg_ano)
GO

CREATE TABLE amortiza (
  amo_cta nvarchar(12) NOT NULL,
  amo_fec datetime NOT NULL,
  amo_imp float NULL
)
GO
CREATE INDEX IX_amortiza_cta ON amortiza (amo_cta, amo_fec)
GO

CREATE TABLE mayor (
  may_cuenta nvarchar(12) NOT NULL PRIMARY KEY,
  may_titulo nvarchar(60) NULL,
  may_nif nvarchar(15) NULL,
  ndir tinyint NULL,
  May_Baja nvarchar(1) NULL
)
GO

CREATE TABLE [plan] (
  pla_cuenta nvarchar(12) NOT NULL PRIMARY KEY,
  pla_titulo nvarchar(60) NULL
)
GO

CREATE TABLE fpagos (
  fpa_cod int NOT NULL PRIMARY KEY,
  fpa_des nvarchar(40) NULL
)
GO

CREATE TABLE predefin (
  pre_cod int NOT NULL PRIMARY KEY,
  pre_des nvarchar(40) NULL
)
GO
