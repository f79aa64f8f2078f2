export interface StatusLinesProps {
  status: string | null | undefined;
  error: string | null | undefined;
}

/** The progress or success line and the red error box of a page's writes. */
export function StatusLines({ status, error }: StatusLinesProps) {
  return (
    <>
      {status ? (
        <p role="status" className="text-tiny text-default-500">
          {status}
        </p>
      ) : null}
      {error ? (
        <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
          {error}
        </div>
      ) : null}
    </>
  );
}
