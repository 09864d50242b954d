-- Nomina<yy>: the payroll database of one year (Nomina25 for 2025). Names and
-- addresses of companies and workers live in the main database's direccio.
--
-- Type choices:
--   empcod  nvarchar(3): payroll company codes are three-digit texts ("007"), kept so in
--           the register's g, a, t, m columns and in permisos.emp;
--   regimen nvarchar(1): "G" General, "A" Agrario, "T" Artistas, "M" Mar;
--   opecod  nvarchar(10): the worker's code, which begins with the company code;
--   empfecb, opebaj  datetime: leave dates, NULL or a 1900 date while active;
--   tax identifiers (empcif, opedni) nvarchar(15), address numbers (ndir) tinyint.

CREATE TABLE empresas (
  empcod nvarchar(3) NOT NULL,
  regimen nvarchar(1) NOT NULL,
  empcif nvarchar(15) NULL,
  ndir tinyint NULL,
  empfecb datetime NULL,
  PRIMARY KEY (empcod, regimen)
)
GO
CREATE INDEX IX_empresas_cif ON empresas (empcif)
GO

CREATE TABLE personal (
  opecod nvarchar(10) NOT NULL,
  regimen nvarchar(1) NOT NULL,
  opealt datetime NULL,
  opebaj datetime NULL,
  PRIMARY KEY (opecod, regimen)
)
GO

CREATE TABLE datos (
  opecod nvarchar(10) NOT NULL,
  regimen nvarchar(1) NOT NULL,
  opedni nvarchar(15) NULL,
  ndir tinyint NULL,
  PRIMARY KEY (opecod, regimen)
)
GO
