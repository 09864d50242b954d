-- Empresas: the invoicing program's database (companies, representatives, series,
-- configuration, banks, its own mail settings and the address-transfer table).
--
-- Type choices:
--   company codes (emp_cod, emp, rep_emp, con_emp) and bank codes (ban_cod, emp_ban) int;
--   tax identifiers nvarchar(15); address numbers tinyint; leave dates datetime.
-- TraspaDir is created here without column X, as the older invoicing program leaves it;
-- empresas_nueva.sql adds X, which marks the newer invoicing program as the one in use.
-- ConfMail is created as in the main database.

CREATE TABLE empresas (
  emp_cod int NOT NULL PRIMARY KEY,
  emp_nom nvarchar(60) NULL,
  emp_cif nvarchar(15) NULL,
  emp_ndir tinyint NULL,
  emp_baja datetime NULL
)
GO
CREATE INDEX IX_empresas_cif ON empresas (emp_cif)
GO

CREATE TABLE repres (
  rep_emp int NOT NULL,
  rep_cod int NOT NULL,
  rep_nif nvarchar(15) NULL,
  rep_ndir tinyint NULL
)
GO
CREATE INDEX IX_repres_emp ON repres (rep_emp)
GO

CREATE TABLE series (
  emp int NOT NULL,
  serie nvarchar(5) NOT NULL,
  descripcion nvarchar(40) NULL,
  numero int NULL
)
GO
CREATE INDEX IX_series_emp ON series (emp)
GO

CREATE TABLE config (
  con_emp int NOT NULL,
  clave nvarchar(30) NOT NULL,
  valor nvarchar(255) NULL
)
GO
CREATE INDEX IX_config_emp ON config (con_emp)
GO

CREATE TABLE traconfig (
  emp int NOT NULL,
  clave nvarchar(30) NOT NULL,
  valor nvarchar(255) NULL
)
GO
CREATE INDEX IX_traconfig_emp ON traconfig (emp)
GO

CREATE TABLE bancose (
  emp_cod int NOT NULL,
  emp_ban int NOT NULL,
  iban nvarchar(34) NULL
)
GO
CREATE INDEX IX_bancose_emp ON bancose (emp_cod)
GO

CREATE TABLE bancos (
  ban_cod int NOT NULL PRIMARY KEY,
  ban_nom nvarchar(60) NULL
)
GO

CREATE TABLE TraspaDir (
  dir_nif nvarchar(15) NULL,
  dir_ndir tinyint NULL
)
GO

CREATE TABLE [ConfMail] ( [Email] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Smtp] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Puerto] [nvarchar] (5) COLLATE Modern_Spanish_CI_AS NULL, [Ssl] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Usuario] [nvarchar] (50) COLLATE Modern_Spanish_CI_AS NULL, [Password] [nvarchar] (30) COLLATE Modern_Spanish_CI_AS NULL, [Outlook] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [VisMsg] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Portal] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [Apli] [nvarchar] (1) COLLATE Modern_Spanish_CI_AS NULL, [CodUsu] [nvarchar] (3) COLLATE Modern_Spanish_CI_AS NULL ) ON [PRIMARY]
GO
