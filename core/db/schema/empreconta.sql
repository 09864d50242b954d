-- EmpreConta: the accounting and modules programs' companies database, with the
-- address book dircon that every program but payroll shares.
--
-- Type choices:
--   company codes (emp_cod, emp, com_emp, ram_emp) int; years (ejer) smallint;
--   program letter apli nvarchar(1) ("C" accounting, "O" modules and estimation);
--   tax identifiers nvarchar(15); address numbers (ndir, dir_ndir, com_ndir) tinyint;
--   leave dates (emp_baja) datetime, NULL or a 1900 date while the company is active;
--   yes/no texts (dir_prin, dir_baja) nvarchar(1) "S"/"N";
--   percentages and amounts float (bulk-copy exports carry them as SQLFLT8).
-- Keys: a company is one emp_cod per program letter; an address is dir_nif + dir_ndir.
-- The other tables are looked up by company (and year), so they get an index on it.

CREATE TABLE empconta (
  emp_cod int NOT NULL,
  apli nvarchar(1) NOT NULL,
  emp_cif nvarchar(15) NULL,
  ndir tinyint NULL,
  emp_baja datetime NULL,
  PRIMARY KEY (emp_cod, apli)
)
GO
CREATE INDEX IX_empconta_cif ON empconta (emp_cif)
GO

CREATE TABLE EjerConta (
  emp int NOT NULL,
  ejer smallint NOT NULL
)
GO
CREATE INDEX IX_EjerConta_emp ON EjerConta (emp, ejer)
GO

CREATE TABLE comuneros (
  com_emp int NOT NULL,
  com_cod int NOT NULL,
  apli nvarchar(1) NOT NULL,
  com_nif nvarchar(15) NULL,
  com_ndir tinyint NULL
)
GO
CREATE INDEX IX_comuneros_emp ON comuneros (com_emp, apli)
GO

CREATE TABLE PartComu (
  emp int NOT NULL,
  apli nvarchar(1) NOT NULL,
  cod int NOT NULL,
  ejer smallint NOT NULL,
  porcentaje float NULL
)
GO
CREATE INDEX IX_PartComu_emp ON PartComu (emp, apli)
GO

CREATE TABLE mascarasconta (
  emp int NOT NULL,
  cod int NULL,
  mascara nvarchar(30) NULL
)
GO
CREATE INDEX IX_mascarasconta_emp ON mascarasconta (emp)
GO

CREATE TABLE mascarasconta2010 (
  emp int NOT NULL,
  cod int NULL,
  mascara nvarchar(30) NULL
)
GO
CREATE INDEX IX_mascarasconta2010_emp ON mascarasconta2010 (emp)
GO

CREATE TABLE prorrata (
  emp int NOT NULL,
  ejer smallint NULL,
  porcentaje float NULL
)
GO
CREATE INDEX IX_prorrata_emp ON prorrata (emp)
GO

CREATE TABLE dircon (
  dir_nif nvarchar(15) NOT NULL,
  dir_ndir tinyint NOT NULL,
  dir_ape1 nvarchar(60) NULL,
  dir_ape2 nvarchar(30) NULL,
  dir_nom nvarchar(30) NULL,
  dir_raz nvarchar(60) NULL,
  dir_sig nvarchar(5) NULL,
  dir_dom nvarchar(60) NULL,
  dir_num nvarchar(5) NULL,
  dir_pis nvarchar(5) NULL,
  dir_pue nvarchar(5) NULL,
  dir_esc nvarchar(5) NULL,
  dir_cpo nvarchar(5) NULL,
  dir_pob nvarchar(40) NULL,
  dir_pro nvarchar(30) NULL,
  dir_tel nvarchar(15) NULL,
  dir_movil nvarchar(15) NULL,
  dir_fax nvarchar(15) NULL,
  dir_web nvarchar(60) NULL,
  dir_email nvarchar(60) NULL,
  dir_prin nvarchar(1) NULL,
  dir_baja nvarchar(1) NULL,
  PRIMARY KEY (dir_nif, dir_ndir)
)
GO

CREATE TABLE ramas (
  ram_emp int NOT NULL,
  ejer smallint NULL,
  ram_cod int NULL,
  ram_epi nvarchar(10) NULL
)
GO
CREATE INDEX IX_ramas_emp ON ramas (ram_emp, ejer)
GO

CREATE TABLE indice (
  emp int NOT NULL,
  ejer smallint NULL,
  ind_cod int NULL,
  ind_valor float NULL
)
GO
CREATE INDEX IX_indice_emp ON indice (emp, ejer)
GO

CREATE TABLE Variaciones (
  emp int NOT NULL,
  ejer smallint NULL,
  var_cod int NULL,
  var_importe float NULL
)
GO
CREATE INDEX IX_Variaciones_emp ON Variaciones (emp, ejer)
GO
