-- BvOsi<code>: the own database of one modules and direct-estimation company.
--
-- Type choices as in empresa_con.sql (years smallint, accounts nvarchar(12), dates
-- datetime, amounts float), and:
--   RegPer.ini  datetime, the start of a period ("year(ini) = <year>");
--   ope         int, the worker's number; Ope.nif nvarchar(15), the key the restore
--               replaces workers by.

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

CREATE TABLE fpagos (
  fpa_cod int NOT NULL PRIMARY KEY,
  fpa_des nvarchar(40) NULL
)
GO

CREATE TABLE RegPer (
  ope int NOT NULL,
  ini datetime NOT NULL,
  fin datetime NULL
)
GO
CREATE INDEX IX_RegPer_ini ON RegPer (ini)
GO

CREATE TABLE Ope (
  ope int NOT NULL,
  nif nvarchar(15) NOT NULL,
  ndir tinyint NULL
)
GO
CREATE INDEX IX_Ope_nif ON Ope (nif)
GO
