import { Button, Input, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import type { PayoutSettings } from './payoutSettings';

export interface PayoutSettingsDialogProps {
  isOpen: boolean;
  settings: PayoutSettings;
  /** Why the dialog opened by itself (an action lacked a setting). */
  notice: string | null;
  onChange: (name: keyof PayoutSettings, value: string) => void;
  onClose: () => void;
}

/** The texts the platform's row actions use; kept while the page is open, never stored. */
export function PayoutSettingsDialog({ isOpen, settings, notice, onChange, onClose }: PayoutSettingsDialogProps) {
  return (
    <Modal isOpen={isOpen} onClose={onClose} size="lg" placement="center">
      <ModalContent>
        <ModalHeader>平台付款设置</ModalHeader>
        <ModalBody className="flex flex-col gap-3">
          {notice ? (
            <div role="alert" className="rounded-medium border border-warning-200 bg-warning-50 px-3 py-2 text-small text-warning-700">
              {notice}
            </div>
          ) : null}
          <Input
            label="提交人"
            description="你自己的员工编号（即用户 ID）；留空时记为当前登录人"
            value={settings.submitterEmployeeId}
            onValueChange={(value) => onChange('submitterEmployeeId', value)}
          />
          <Input
            label="审批人"
            description="另一位有审批权限的平台同事的员工编号（即用户 ID）；只有他能通过或拒绝"
            value={settings.approverEmployeeId}
            onValueChange={(value) => onChange('approverEmployeeId', value)}
          />
          <Input
            label="付款账户"
            description="收款方已登记的付款账户"
            value={settings.connectedAccountId}
            onValueChange={(value) => onChange('connectedAccountId', value)}
          />
        </ModalBody>
        <ModalFooter>
          <Button variant="flat" onPress={onClose}>
            完成
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
